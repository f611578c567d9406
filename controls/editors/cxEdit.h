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
#include "platform/rtl/Updating.h"

#include <limits>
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
    // Takes every setting of ASource.
    void CopyFrom(TcxCustomEditButton* ASource);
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
    TcxEditButton* Add() override { return static_cast<TcxEditButton*>(TCollection::Add()); }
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
class IcxEditOwner;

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

    // Also asks the view info's OnCanStartButtonFading.
    bool IsFadingAllowed() override;
    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override;
    TcxCustomEditViewInfo* GetEditViewInfo() override;
    // The owner repaints the button's bounds.
    void Invalidate() override;
    // The button's border and background in its own bitmap.
    void DrawButton(TcxCanvas* ACanvas);
    TRect GetButtonRect();
    // A new bitmap of the button in AState, unless the view info's OnPrepareButtonFadingImage
    // supplies one; the caller owns it.
    TcxBitmap32* CreateFadingImage(TcxEditButtonState AState);
    // Starts or stops fading when the button's state changed since the last call.
    void UpdateState();
    TcxEditButtonState State() const { return FState; }

protected:
    bool UsesFadingLook() override;

private:
    IcxEditOwner* EditOwner();
    void UpdateNativeInfo();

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

// The skin painter's state and side of an editor button.
TcxButtonState SkinButtonState(TcxEditButtonState AState);
TcxEditBtnPosition SkinButtonPosition(const TcxEditButtonViewInfoData& AData);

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
QV_ENUM_NAMES(TcxEditBorderStyle, u"ebsNone", u"ebsSingle", u"ebsThick", u"ebsFlat", u"ebs3D", u"ebsUltraFlat",
              u"ebsOffice11")

// The edit style's values follow the container style's ten.
constexpr TcxContainerStyleValue svButtonStyle = TcxContainerStyleValue(10);
constexpr TcxContainerStyleValue svButtonTransparency = TcxContainerStyleValue(11);
constexpr TcxContainerStyleValue svPopupBorderStyle = TcxContainerStyleValue(12);
constexpr TcxContainerStyleValue svGradientButtons = TcxContainerStyleValue(13);
constexpr TcxContainerStyleValue svGradient = TcxContainerStyleValue(14);
constexpr TcxContainerStyleValue svGradientDirection = TcxContainerStyleValue(15);

class TcxEditStyleController;
class TcxCustomEdit;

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
    // The editor that owns the style; none for a controller's style.
    TcxCustomEdit* Edit();
    // The border style in the editors' own terms, as form descriptions hold it; the values
    // stand for the container's border styles of the same order.
    TcxEditBorderStyle EditBorderStyle() { return TcxEditBorderStyle(BorderStyle()); }
    void SetEditBorderStyle(TcxEditBorderStyle Value) { SetBorderStyle(TcxContainerBorderStyle(Value)); }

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
class TcxCustomEdit;
class TcxCustomEditViewData;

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
    // The control, view-data and view-info classes of the kind; the base answers the base
    // editor's.
    virtual TClass GetContainerClass();
    virtual TClass GetEditViewDataClass();
    virtual TClass GetViewInfoClass();
    // A new view data of GetEditViewDataClass for these properties; the caller frees it.
    virtual TcxCustomEditViewData* CreateViewData(TcxCustomEditStyle* AStyle, bool AIsInplace,
                                                  bool APreviewMode = false);
    // A new view info of GetViewInfoClass; the caller frees it.
    TcxCustomEditViewInfo* CreateViewInfo();
    static TClass ContainerClassOf(TClass APropertiesClass);
    // Runs the OnValidate handlers of the editor's own and active properties over ADisplayValue.
    virtual void ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError, TcxCustomEdit* AEdit);
    // Whether ValidateDisplayValue does anything.
    virtual bool IsValidationSupported() { return false; }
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
    // The constructor sees only this class's answers of GetPropertiesValuesClass and
    // GetDefaultVertAlignment; a descendant that answers otherwise calls this from its own
    // constructor to remake the assigned values and the alignments (nothing assigned yet).
    void RecreateClassDependentParts();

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

// AStep inside one update of AProperties when there are any, else just AStep.
template <typename F>
void WithinUpdateOf(TcxCustomEditProperties* AProperties, F AStep) {
    if (AProperties)
        WhileUpdating(AProperties, AStep);
    else
        AStep();
}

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

// The host's largest Integer: an unset anchor, an unbounded size.
inline constexpr Integer cxMaxInt = std::numeric_limits<Integer>::max();

// ==== Inner edit

// The inner edit control of an editor kind that has one.
class IcxCustomInnerEdit : public virtual IcxContainerInnerControl {
    QV_INTERFACE(IcxCustomInnerEdit, "{468D21B5-48AA-4077-8ED5-4C6112D460B1}")
public:
    virtual LRESULT CallDefWndProc(UINT AMsg, WPARAM WParam, LPARAM LParam) = 0;
    virtual bool CanProcessClipboardMessages() = 0;
    virtual Variant GetEditValue() = 0;
    virtual TNotifyEvent GetOnChange() = 0;
    virtual bool GetReadOnly() = 0;
    virtual void LockBounds(bool ALock) = 0;
    virtual void SafelySetFocus() = 0;
    virtual void SetEditValue(const Variant& AValue) = 0;
    virtual void SetParent(TWinControl* AParent) = 0;
    virtual void SetOnChange(TNotifyEvent AValue) = 0;
    virtual void SetReadOnly(bool AValue) = 0;
};

// ==== View info

enum TcxEditErrorType { eetNone, eetError, eetWarning, eetInfo, eetCustom };
enum TcxEditPaintOption {
    epoAllowZeroHeight, epoAutoHeight, epoHasExternalBorder, epoShowEndEllipsis, epoShowFocusRectWhenInplace
};
using TcxEditPaintOptions = TSet<TcxEditPaintOption, 8>;
enum TcxEditContentOption { ecoShowFocusRectWhenInplace, ecoOffsetButtonContent };
using TcxEditContentOptions = TSet<TcxEditContentOption, 8>;
enum TcxEditViewInfoState { evsPaintButtons };
using TcxEditViewInfoStates = TSet<TcxEditViewInfoState, 8>;
enum TcxEditBackgroundPaintingStyle { bpsSolid, bpsComboEdit, bpsComboListEdit };

struct TcxEditContentParams {
    TRect ExternalBorderBounds;
    TRect Offsets;
    TcxEditContentOptions Options;
    TSize SizeCorrection{0, 0};
};

// Where a grid placed its in-place editor; the hosts decide what the fields mean.
struct TcxInplaceEditPosition {
    TObject* Item = nullptr;
    Integer RecordIndex = -1;
};

struct TcxInplaceEditParams {
    bool MultiRowParent = false;
    TcxInplaceEditPosition Position;
};

struct TcxEditSizeProperties {
    Integer Height = -1;
    Integer MaxLineCount = 0;
    Integer Width = -1;
};

using TcxEditGetDefaultButtonWidthEvent = std::function<void(TObject* Sender, Integer AIndex, Integer& ADefaultWidth)>;
using TcxEditViewDataGetDisplayTextEvent = std::function<void(TObject* Sender, String& AText)>;
using TcxEditCanStartButtonFadingEvent = std::function<void(TObject* Sender, bool& ACanStart)>;
using TcxEditDrawBackgroundEvent = std::function<void(TObject* Sender, TcxCanvas* ACanvas, bool& AHandled)>;
using TcxEditDrawButtonEvent = std::function<void(TcxEditButtonViewInfo* Sender, TcxCanvas* ACanvas, bool& AHandled)>;
using TcxEditDrawButtonBackgroundEvent =
    std::function<void(TcxEditButtonViewInfo* Sender, TcxCanvas* ACanvas, const TRect& ARect, bool& AHandled)>;
using TcxEditDrawButtonBorderEvent = std::function<void(TcxEditButtonViewInfo* Sender, TcxCanvas* ACanvas,
                                                        TRect& ABackgroundRect, TRect& AContentRect, bool& AHandled)>;
using TcxEditGetButtonStateEvent = std::function<void(TcxEditButtonViewInfo* Sender, TcxEditButtonState& AState)>;
using TcxEditPaintEvent = std::function<void(TObject* Sender, TcxCanvas* ACanvas)>;
using TcxEditPrepareButtonFadingImageEvent =
    std::function<void(TcxEditButtonViewInfo* Sender, TcxEditButtonState AState, TcxBitmap32*& AImage, bool& AHandled)>;

// The validation error a view info shows: its kind, text and icon.
class TcxEditValidateInfo : public TObject {
    QV_CLASS(TcxEditValidateInfo, TObject)
    TcxEditValidateInfo();
    ~TcxEditValidateInfo() override;

    TdxSmartImage* ErrorIcon() const { return FErrorIcon.get(); }
    // Copies the graphic.
    void SetErrorIcon(TGraphic* Value);
    const String& ErrorText() const { return FErrorText; }
    void SetErrorText(const String& Value) { FErrorText = Value; }
    TcxEditErrorType ErrorType() const { return FErrorType; }
    // A new kind loads its library icon (error, warning, information); none and custom leave
    // the icon as it is.
    void SetErrorType(TcxEditErrorType Value);
    void Reset();
    bool IsError() const { return FErrorType != eetNone; }

private:
    std::unique_ptr<TdxSmartImage> FErrorIcon;
    String FErrorText;
    TcxEditErrorType FErrorType = eetNone;
};

// The library icons of the three error kinds, loaded from the resources "CXEDIT_GLYPH_ERROR",
// "CXEDIT_GLYPH_WARNING" and "CXEDIT_GLYPH_INFO"; nil outside the unit's life.
TdxSmartImage* cxEditErrorGlyph(TcxEditErrorType AType);

// The hit-test parts besides button indexes.
constexpr Integer ecpNone = -3;
constexpr Integer ecpErrorIcon = -2;
constexpr Integer ecpEditArea = -1;

// The calculated picture of one editor or in-place cell.
class TcxCustomEditViewInfo : public TcxContainerViewInfo {
    QV_CLASS(TcxCustomEditViewInfo, TcxContainerViewInfo)
    TcxCustomEditViewInfo();
    ~TcxCustomEditViewInfo() override;

    void Assign(TObject* Source) override;
    TcxRegion* GetUpdateRegion(TcxContainerViewInfo* AViewInfo) override;
    void Offset(Integer DX, Integer DY) override;
    void Paint(TcxCanvas* ACanvas) override;

    virtual TcxEditBackgroundPaintingStyle ReadBackgroundPaintingStyle() { return bpsSolid; }
    virtual TClass GetButtonViewInfoClass() { return TcxEditButtonViewInfo::StaticClass(); }
    virtual void GetButtonColorsFromEdit(TColor& ABrushColor, TColor& APenColor);
    // A button's visible index, ecpErrorIcon, ecpEditArea or ecpNone.
    virtual Integer GetPartAtPoint(const TPoint& P);
    virtual TRect GetPartBounds(Integer APart);
    virtual bool RepaintsOnStateChange() { return true; }
    virtual void DrawButtonNormally(TcxCanvas* ACanvas, Integer AButtonVisibleIndex);
    virtual void WriteOnDrawBackground(TcxEditDrawBackgroundEvent Value) { FOnDrawBackground = std::move(Value); }
    virtual void RememberButtonStates();
    // The border of one button in each look. ARect comes in as the button's bounds and leaves
    // as the rectangle its background fills; AContentRect receives the rectangle of its
    // ellipsis, arrow, glyph or text; the pen and brush colours are those of the content and
    // the background. A descendant draws a look its own way by overriding that look's step.
    virtual void Draw3DBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                              TColor& APenColor, TColor& ABrushColor);
    virtual void DrawFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                TRect& AContentRect, TColor& APenColor, TColor& ABrushColor);
    virtual void DrawHotFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                   TRect& AContentRect, TColor& APenColor, TColor& ABrushColor);
    virtual void DrawNativeBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                  TRect& AContentRect, TColor& APenColor, TColor& ABrushColor);
    virtual void DrawSimpleBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                  TRect& AContentRect, TColor& APenColor, TColor& ABrushColor);
    virtual void DrawUltraFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                     TRect& AContentRect, TColor& APenColor, TColor& ABrushColor);
    // The background of one button: the theme's in the native look, a fill in the classic ones.
    virtual void DrawNativeButtonBackground(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& ARect);
    virtual void DrawButtonFill(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& ARect,
                                TColor ABrushColor);
    virtual bool FadingAvailable();
    virtual void DrawButton(TcxCanvas* ACanvas, Integer AButtonVisibleIndex);
    virtual void DrawNativeStyleEditBackground(TcxCanvas* ACanvas, bool ADrawBackground, HBRUSH ABackgroundBrush);
    virtual bool IsBackgroundPartiallyTransparent();
    // Offers the border to OnDrawButtonBorder, then draws it in the button's look (the native
    // look, skins, or the step of its style); arguments as for the looks' steps.
    virtual void DrawButtonBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                  TRect& AContentRect, TColor& APenColor, TColor& ABrushColor);
    // The ellipsis, arrow, glyph or text of the button's kind, clipped to AContentRect.
    virtual void DrawButtonContent(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& AContentRect,
                                   TColor APenColor, TColor ABrushColor);
    virtual bool IsHotTrack();
    virtual bool IsHotTrack(const TPoint& P);
    virtual bool NeedShowHint(TcxCanvas* ACanvas, const TPoint& P, TRect& ATextRect, bool& AIsMultiLine,
                              String& AText);
    virtual bool NeedShowHint(TcxCanvas* ACanvas, const TPoint& P, TRect& ATextRect, bool& AIsMultiLine,
                              String& AText, const TRect& AVisibleBounds);
    virtual void PrepareCanvasFont(TcxCanvas*) {}
    virtual bool Repaint(TWinControl* AControl, TcxContainerViewInfo* AViewInfo);
    virtual bool Repaint(TWinControl* AControl, const TRect& AInnerEditRect, TcxContainerViewInfo* AViewInfo);

    void DrawBackground(TcxCanvas* ACanvas);
    void DrawBackground(TcxCanvas* ACanvas, const TPoint& APos);
    void DrawButtons(TcxCanvas* ACanvas);
    void DrawEditBackground(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& AExcludeRect, bool ADrawAll);
    bool IsBackgroundTransparent();
    bool IsCustomBackground();
    bool IsCustomButton(Integer AButtonVisibleIndex);
    bool IsCustomButtonBackground(Integer AButtonVisibleIndex);
    bool IsCustomButtonBorder(Integer AButtonVisibleIndex);
    bool IsCustomDrawButton(Integer AButtonVisibleIndex);
    void PaintEx(TcxCanvas* ACanvas);
    void ResetValidationInfo() { FErrorData->Reset(); }
    void SetButtonCount(Integer ACount);
    void SetOrigin(const TPoint& APoint) { Left = APoint.X, Top = APoint.Y; }
    // The hint of a part: a button's, the error text for the icon, else empty.
    String GetPartHint(Integer APart);

    // ---- Properties
    TcxEditBackgroundPaintingStyle BackgroundPaintingStyle() { return ReadBackgroundPaintingStyle(); }
    TcxCustomEdit* Edit() const { return FEdit; }
    void SetEdit(TcxCustomEdit* Value) { FEdit = Value; }
    TcxEditValidateInfo* ErrorData() const { return FErrorData.get(); }
    TRect ErrorBounds() const { return FErrorBounds; }
    void SetErrorBounds(const TRect& Value) { FErrorBounds = Value; }
    TRect EditorBounds() const { return FEditorBounds; }
    void SetEditorBounds(const TRect& Value) { FEditorBounds = Value; }
    bool NeedShowErrorIcon() const { return FNeedShowErrorIcon; }
    void SetNeedShowErrorIcon(bool Value) { FNeedShowErrorIcon = Value; }
    TcxEditViewInfoStates State() const { return FState; }
    Integer ButtonCount() const { return static_cast<Integer>(ButtonsInfo.size()); }
    TcxEditButtonViewInfo* Buttons(Integer AIndex) const { return ButtonsInfo[std::size_t(AIndex)].get(); }
    // The context the button painting routines take from this view info.
    TcxEditButtonDrawContext ButtonDrawContext();
    // Offers the background to OnDrawButtonBackground, then draws it in the button's look.
    void DrawButtonBackground(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& ARect,
                              TColor ABrushColor);
    // A button's border and background without its content, as a fading image holds them.
    void DrawButtonFrame(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton);

    TcxEditCanStartButtonFadingEvent OnCanStartButtonFading;
    TcxEditDrawButtonEvent OnDrawButton;
    TcxEditDrawButtonBackgroundEvent OnDrawButtonBackground;
    TcxEditDrawButtonBorderEvent OnDrawButtonBorder;
    TcxEditGetButtonStateEvent OnGetButtonState;
    TcxEditPaintEvent OnPaint;
    TcxEditPrepareButtonFadingImageEvent OnPrepareButtonFadingImage;
    const TcxEditDrawBackgroundEvent& OnDrawBackground() const { return FOnDrawBackground; }
    void SetOnDrawBackground(TcxEditDrawBackgroundEvent Value) { WriteOnDrawBackground(std::move(Value)); }

    TRect BorderExtent;
    TcxEditBorderStyle EditBorderStyle = ebsNone;
    std::vector<std::unique_ptr<TcxEditButtonViewInfo>> ButtonsInfo;
    bool Calculated = false;
    Integer Data = 0;
    TcxCustomEditProperties* EditProperties = nullptr;
    bool Enabled = true;
    bool Focused = false;
    TFont* Font = nullptr;
    bool HasBackground = false;
    bool HasContentOffsets = false;
    bool HasInnerEdit = false;
    bool HasTextButtons = false;
    Integer HitTestInfo = 0;
    TRect InnerEditRect;
    bool IsButtonReallyPressed = false;
    bool IsContainerInnerControl = false;
    bool IsDBEditPaintCopyDrawing = false;
    bool IsDesigning = false;
    bool IsInplace = false;
    bool IsSelected = false;
    Integer LastPressedButton = -1;
    Integer LastSelectedButton = -1;
    Integer Left = 0;
    TcxEditPaintOptions PaintOptions;
    TcxEditPopupBorderStyle PopupBorderStyle = epbsDefault;
    Integer PressedButton = -1;
    Integer SelectedButton = -1;
    TRect ShadowRect;
    TColor TextColor = clWindowText;
    Integer Top = 0;
    bool Transparent = false;
    HWND WindowHandle = nullptr;

protected:
    TcxContainerBorderStyle GetContainerBorderStyle() override { return TcxContainerBorderStyle(EditBorderStyle); }
    void PaintContent(TcxCanvas* ACanvas) override;

private:
    enum TBackgroundKind { bkCustom, bkFull, bkFill, bkParentImage, bkParentBackground, bkNoBackground };
    TBackgroundKind GetBackgroundKind();
    bool ButtonsLookEqual(TcxCustomEditViewInfo* AViewInfo);

    TcxCustomEdit* FEdit = nullptr;
    TcxEditViewInfoStates FState;
    TRect FErrorBounds;
    TRect FEditorBounds;
    std::unique_ptr<TcxEditValidateInfo> FErrorData;
    bool FNeedShowErrorIcon = false;
    TcxEditDrawBackgroundEvent FOnDrawBackground;
};

// The width a button takes in its editor; sets the button's native flag.
Integer CalculateEditButtonWidth(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButtonViewInfo);
// Paints an editor's view info: border, background, error icon and buttons.
void PaintEditViewInfo(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, bool AFillClientArea);
bool HasButtonsInForce(TcxCustomEditProperties* AProperties, bool AWanted);
bool IsShadowInForce(TcxCustomEditViewData* AViewData);

// ==== View data

// Fills a view info for one style and in-place flag and measures an editor's size. Made by
// the properties (CreateViewData) for each calculation.
class TcxCustomEditViewData : public TPersistent {
    QV_CLASS(TcxCustomEditViewData, TPersistent)
    using TCreateArg = TcxCustomEditProperties;
    // The fading images of a button are drawn with the theme state of the state they show.
    friend class TcxEditButtonFadingHelper;
    explicit TcxCustomEditViewData(TcxCustomEditProperties* AProperties);

    // The rest of creation: the style, the in-place flag and the cached settings.
    virtual void Initialize(TcxCustomEditStyle* AStyle, bool AIsInplace);
    virtual void Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                           TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent);
    virtual void CalculateButtonBounds(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, TRect& ButtonsRect,
                                       Integer AButtonVisibleIndex);
    virtual void CalculateButtonsViewInfo(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                          TcxMouseButton Button, TShiftState Shift, TcxCustomEditViewInfo* AViewInfo,
                                          bool AIsMouseEvent);
    virtual void CalculateButtonViewInfo(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, TRect& ButtonsRect,
                                         Integer AButtonVisibleIndex);
    virtual void CheckButtonsOnly(TcxCustomEditViewInfo* AViewInfo, Integer APrevButtonsWidth, Integer AButtonsWidth);
    virtual void CheckStartButtonsFading(TcxCustomEditViewInfo* AViewInfo);
    virtual Variant EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo);
    virtual TColor GetBorderColor();
    virtual TColor GetBorderColorByPainter(bool AIsHighlight);
    virtual TRect GetBorderExtent();
    virtual TRect GetBorderExtentByEdges(Integer ABorderWidth);
    virtual TRect GetBorderExtentByPainter();
    virtual TcxEditBorderStyle GetBorderStyle();
    virtual TRect GetButtonsExtent(TcxCanvas* ACanvas);
    virtual TRect GetClientExtent(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo);
    virtual TSize GetEditConstantPartSize(TcxCanvas* ACanvas, const TcxEditSizeProperties& AEditSizeProperties,
                                          TSize& MinContentSize, TcxCustomEditViewInfo* AViewInfo = nullptr);
    virtual TSize GetEditContentSize(TcxCanvas* ACanvas, const Variant& AEditValue,
                                     const TcxEditSizeProperties& AEditSizeProperties);
    virtual TSize GetEditingContentSize(TcxCanvas* ACanvas, const Variant& AEditValue,
                                        const TcxEditSizeProperties& AEditSizeProperties);
    virtual TSize GetEditContentSizeCorrection();
    virtual bool HasShadow();
    virtual bool IgnoreButtonWhileStretching(Integer) { return false; }
    static bool IsNativeStyle(TcxLookAndFeel* ALookAndFeel);

    // Calculates on ABounds moved to the origin, the view info keeping ABounds' origin.
    void CalculateEx(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                     TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent);
    TSize GetEditSize(TcxCanvas* ACanvas, const Variant& AEditValue, TcxEditSizeProperties AEditSizeProperties,
                      TcxCustomEditViewInfo* AViewInfo = nullptr);
    TSize GetEditingSize(TcxCanvas* ACanvas, const Variant& AEditValue, TcxEditSizeProperties AEditSizeProperties,
                         TcxCustomEditViewInfo* AViewInfo = nullptr);
    String GetDisplayTextOfEditValue(const Variant& AEditValue);
    // The editor's size limits: 0 means none; maximum first, then minimum, height then width.
    void ApplySizeConstraints(TSize& ASize);
    TcxEditButtonStyle ResolveButtonsStyle();
    TcxEditPopupBorderStyle ResolvePopupBorderStyle();

    // ---- Properties
    TObject* Data() const { return FData; }
    void SetData(TObject* Value) { FData = Value; }
    TcxCustomEdit* Edit() const { return FEdit; }
    void SetEdit(TcxCustomEdit* Value) { FEdit = Value; }
    bool IsInplace() const { return FIsInplace; }
    TcxCustomEditProperties* Properties() const { return FProperties; }
    TcxCustomEditStyle* Style() const { return FStyle; }
    void SetStyle(TcxCustomEditStyle* Value) { FStyle = Value; }
    const TcxEditGetDefaultButtonWidthEvent& OnGetDefaultButtonWidth() const { return FOnGetDefaultButtonWidth; }
    void SetOnGetDefaultButtonWidth(TcxEditGetDefaultButtonWidthEvent Value) {
        FOnGetDefaultButtonWidth = std::move(Value);
    }
    const TcxEditViewDataGetDisplayTextEvent& OnGetDisplayText() const { return FOnGetDisplayText; }
    void SetOnGetDisplayText(TcxEditViewDataGetDisplayTextEvent Value) { FOnGetDisplayText = std::move(Value); }
    Integer LeftSideLeftmostButtonIndex() const { return FLeftSideLeftmostButtonIndex; }
    Integer LeftSideRightmostButtonIndex() const { return FLeftSideRightmostButtonIndex; }
    Integer RightSideLeftmostButtonIndex() const { return FRightSideLeftmostButtonIndex; }
    Integer RightSideRightmostButtonIndex() const { return FRightSideRightmostButtonIndex; }

    bool ButtonsOnlyStyle = false;
    Integer ButtonVisibleCount = 0;
    TcxContainerState ContainerState{csNormal};
    TRect ContentOffset;
    TcxEditContentParams EditContentParams;
    bool Enabled = true;
    bool Focused = false;
    TAlignment HorzAlignment = taLeftJustify;
    IcxControlScrollBar* HScrollBar = nullptr;
    IcxCustomInnerEdit* InnerEdit = nullptr;
    TcxInplaceEditParams InplaceEditParams;
    bool IsDesigning = false;
    bool IsSelected = false;
    bool IsValueSource = false;
    Integer MaxLineCount = 0;
    bool NativeStyle = false;
    TcxEditPaintOptions PaintOptions;
    bool PreviewMode = false;
    bool Selected = false;
    Integer SelStart = 0;
    Integer SelLength = 0;
    TColor SelTextColor = clDefault;
    TColor SelBackgroundColor = clDefault;
    bool SupportsTouchMode = false;
    TcxEditVertAlignment VertAlignment = taTopJustify;
    IcxControlScrollBar* VScrollBar = nullptr;
    HWND WindowHandle = nullptr;

protected:
    friend class TcxCustomEdit;
    virtual void UpdateButtonNativeInfo(TcxEditButtonViewInfo* AButtonViewInfo);
    virtual void UpdateButtonNativePart(HTHEME ATheme, TcxEditButtonViewInfo* AButtonViewInfo);
    virtual HTHEME GetButtonTheme(TcxEditButtonViewInfo* AButtonViewInfo);
    virtual TcxEditPaintOptions GetPaintOptions();
    virtual bool CanButtonBePressed(TcxCustomEditViewInfo*, Integer) { return true; }
    virtual TcxContainerState ComputeContainerState(const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                                                    TShiftState Shift, bool AIsMouseEvent);
    virtual TRect GetDefaultContentOffsets();
    virtual Integer GetNativeEditState(TcxCustomEditViewInfo* AViewInfo);
    virtual void CacheProperties();
    virtual void InitContentParams(TcxEditContentParams& AParams);
    virtual void InitDefaults();
    virtual void ConvertEditValueToText(const Variant&, String& AText) { AText.clear(); }
    virtual void CalculateConstantPartSize(TcxCanvas* ACanvas, bool AIsInplace, TSize& ASize,
                                           TcxCustomEditViewInfo* AViewInfo, TSize& AMinContentSize,
                                           const TcxEditSizeProperties& AEditSizeProperties);
    virtual void CalculateContentSize(TcxCanvas*, const Variant&, TSize& ASize, const TcxEditSizeProperties&) {
        ASize = TSize{0, 0};
    }
    virtual bool IsButtonKeptPressed(TcxCustomEditViewInfo*, Integer) { return false; }

    Integer ReadCaptureButtonIndex();
    Integer QueryDefaultButtonWidth(Integer AIndex);
    void ResolveColors(TcxCustomEditViewInfo* AViewInfo);

private:
    void CalculateState(const TRect& ABounds, const TPoint& P, TcxMouseButton Button, TShiftState Shift,
                        TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent);
    void CalculateViewInfoBounds(TcxCustomEditViewInfo* AViewInfo);
    void CalculateButtonStates(TcxCustomEditViewInfo* AViewInfo, const TPoint& P, TcxMouseButton Button,
                               TShiftState Shift, Integer APressedIndex);
    void MarkEdgeButtons(TcxCustomEditViewInfo* AViewInfo);
    void GrowStretchedButton(TcxCustomEditViewInfo* AViewInfo, TcxEditButtonViewInfo* AButton, Integer AExtra);
    TcxEditPopupBorderStyle PopupBorderStyleByLookAndFeel(TcxLookAndFeelKind AKind);

    TObject* FData = nullptr;
    bool FIsInplace = false;
    Integer FLeftSideLeftmostButtonIndex = -1;
    Integer FLeftSideRightmostButtonIndex = -1;
    Integer FRightSideLeftmostButtonIndex = -1;
    Integer FRightSideRightmostButtonIndex = -1;
    TcxEditGetDefaultButtonWidthEvent FOnGetDefaultButtonWidth;
    TcxEditViewDataGetDisplayTextEvent FOnGetDisplayText;
    TcxCustomEdit* FEdit = nullptr;
    TcxCustomEditProperties* FProperties;
    TcxCustomEditStyle* FStyle = nullptr;
};

// ==== Data binding and edit data

// How an editor reaches the source of its value. The base binding is connected to nothing:
// it stores nothing, always has data and supplies the plain default values.
class TcxEditDataBinding : public TPersistent {
    QV_CLASS(TcxEditDataBinding, TPersistent)
    using TCreateArg = TcxCustomEdit;
    explicit TcxEditDataBinding(TcxCustomEdit* AEdit);
    ~TcxEditDataBinding() override;

    TPersistent* GetOwner() override;
    TcxCustomEdit* Edit() const { return FEdit; }

    virtual void HandleDefaultValuesChanged();
    virtual bool IsDataUnavailable() { return !IsDataAvailable(); }
    virtual void Reset();
    virtual bool SetEditMode();
    virtual bool CanCheckEditorValue();
    virtual bool CanModify() { return IsDataAvailable(); }
    virtual bool CanPostEditorValue() { return Modified(); }
    virtual bool ExecuteAction(TBasicAction*) { return false; }
    virtual TClass GetDefaultValuesProviderClass() { return TcxCustomEditDefaultValuesProvider::StaticClass(); }
    virtual void SetModified();
    virtual bool UpdateAction(TBasicAction*) { return false; }
    virtual void UpdateDisplayValue();
    virtual void UpdateNotConnectedDBEditDisplayValue() {}

    Variant DisplayValue() { return ReadDisplayValue(); }
    void SetDisplayValue(const Variant& Value) { WriteDisplayValue(Value); }
    bool Editing() { return ReadEditing(); }
    // Made on first use, so that a descendant's provider class is the one asked for.
    IcxEditDefaultValuesProvider* IDefaultValuesProvider();
    bool IsDataAvailable() { return ReadIsDataAvailable(); }
    bool Modified() { return ReadModified(); }
    Variant StoredValue() { return ReadStoredValue(); }
    void SetStoredValue(const Variant& Value) { WriteStoredValue(Value); }

protected:
    virtual Variant ReadDisplayValue();
    virtual bool ReadIsDataAvailable();
    virtual bool ReadEditing();
    virtual bool ReadModified();
    virtual Variant ReadStoredValue();
    virtual void WriteDisplayValue(const Variant& Value);
    virtual void WriteStoredValue(const Variant&) {}

    TcxCustomEdit* FEdit;

private:
    std::unique_ptr<TcxCustomEditDefaultValuesProvider> FDefaultValuesProvider;
    IcxEditDefaultValuesProvider* FIDefaultValuesProvider = nullptr;
};

// The concrete, unbound form of the library's common data binding.
class TcxDataBinding : public TcxCustomDataBinding {
    QV_CLASS(TcxDataBinding, TcxCustomDataBinding)
    using TcxCustomDataBinding::TcxCustomDataBinding;
};

// What a grid hands an in-place editor for one activation.
class TcxCustomEditData : public TObject {
    QV_CLASS(TcxCustomEditData, TObject)
    using TCreateArg = TcxCustomEdit;
    explicit TcxCustomEditData(TcxCustomEdit* AEdit);
    ~TcxCustomEditData() override;

    // Marks the data cleared; an editor activated with it handles that at once.
    void Clear();
    bool Cleared() const { return FCleared; }
    void SetCleared(bool Value) { FCleared = Value; }
    // Nil once the editor is freed.
    TcxCustomEdit* Edit() const { return FEdit; }

private:
    bool FCleared = false;
    TcxCustomEdit* FEdit;
    std::unique_ptr<TcxFreeNotificator> FFreeNotificator;
};

// ==== Editor control

// What a host without an editor control of its own (a grid cell) asks of the editor it paints
// for: a view data, and invalidation of an area.
class IcxEditOwner : public virtual IInterface {
    QV_INTERFACE(IcxEditOwner, "{4129100C-7FC6-436E-8711-47A5C978CA73}")
public:
    // A new view data the caller frees; AIsViewDataCreated tells that it was made here.
    virtual TcxCustomEditViewData* CreateOwnerViewData(bool& AIsViewDataCreated) = 0;
    virtual void InvalidateArea(const TRect& ARect, bool AEraseBackground) = 0;
};

// Through which a spell checker works on an editor.
class IcxSpellCheckerEdit : public virtual IInterface {
    QV_INTERFACE(IcxSpellCheckerEdit, "{2DEA4CCA-3C6D-4283-9441-AABBD61F74F3}")
public:
    virtual bool SupportsSpelling() = 0;
    virtual void ApplySpellingReplacement(const String& AText, bool AFlag) = 0;
    virtual void WriteIsBarControl(bool AValue) = 0;
    virtual void StoreValueFromSpellChecker(const Variant& AValue) = 0;
};

// Marks a control as one of the editors.
class IcxEditorMarker : public virtual IInterface {
    QV_INTERFACE(IcxEditorMarker, "{EF3FF483-9B69-46DF-95A4-D3A3810F63A5}")
};

struct TcxEditModifiedState {
    bool Modified = false;
    bool ModifiedAfterEnter = false;
};

using TcxEditEditingEvent = std::function<void(TObject* Sender, bool& CanEdit)>;

// Collects the change events of an editor while they are locked.
class TcxEditChangeEventsCatcher : public TObject {
    QV_CLASS(TcxEditChangeEventsCatcher, TObject)
    explicit TcxEditChangeEventsCatcher(TcxCustomEdit* AEdit) : FEdit(AEdit) {}

    bool IsLocked() const { return FLockCount > 0; }
    // Unlocking at depth 0 does nothing; reaching 0 with AInvokeChangedOnUnlock fires what was
    // collected.
    void Lock(bool ALock, bool AInvokeChangedOnUnlock = true);
    // Fires the collected OnChange, then OnEditValueChanged, each once.
    void InvokeEditChangedEvents();

    bool FOnChangeEvent = false;
    bool FOnEditValueChangedEvent = false;

private:
    TcxCustomEdit* FEdit;
    Integer FLockCount = 0;
};

// Answers whether a control paints its parent's background under itself.
class IcxTransparentBackgroundControl : public virtual IInterface {
    QV_INTERFACE(IcxTransparentBackgroundControl, "{F4980C69-029E-4B14-B3AD-953DA5C18BE7}")
public:
    virtual bool HasTransparentBackground() = 0;
};

class TcxCustomEditContainer : public TcxContainer, public IcxTransparentBackgroundControl {
    QV_CLASS(TcxCustomEditContainer, TcxContainer)
    explicit TcxCustomEditContainer(TComponent* AOwner) : TcxContainer(AOwner) {}

    bool HasTransparentBackground() override { return IsTransparentBackground(); }

protected:
    void WndProc(TMessage& Message) override;

private:
    void ForwardGestureManager();
};

// The windowed control of every editor, standalone on a form or in place in a grid.
class TcxCustomEdit : public TcxCustomEditContainer,
                      public IdxFadingObject,
                      public IcxEditRepositoryItemListener,
                      public IcxEditOwner,
                      public IcxSpellCheckerEdit,
                      public IcxEditorMarker {
    QV_CLASS(TcxCustomEdit, TcxCustomEditContainer)
    explicit TcxCustomEdit(TComponent* AOwner);
    TcxCustomEdit(TComponent* AOwner, bool AIsInplace);
    ~TcxCustomEdit() override;

    // An editor of AClass (TcxCustomEdit or a descendant) made through its class reference.
    static TcxCustomEdit* CreateOfClass(TClass AClass, TComponent* AOwner, bool AIsInplace);

    // ---- Public operations
    bool AreChangeEventsLocked() const { return FChangeEventsCatcher->IsLocked(); }
    bool InternalFocused();
    void SetValidatableEditValue(const Variant& AEditValue);
    void LockChangeEvents(bool ALock, bool AInvokeChangedOnUnlock = true);
    void LockClick(bool ALock);
    void LockEditValueChanging(bool ALock);
    bool IsClickLocked() const { return FClickLockCount > 0; }
    bool IsEditValueChangingLocked() const { return FEditValueChangingLockCount > 0; }
    void PostEditValue();
    bool CanPostEditValue();
    bool ValidateEdit(bool ARaiseExceptionOnError);
    bool ValidateEdit();
    bool DoEditing();
    bool HasInnerEdit() const { return FInnerEdit != nullptr; }
    bool IsInnerEditUnavailable();
    bool IsOnDataStorage();
    bool IsClearShortCut(Word Key, TShiftState Shift);
    bool CanHandleMouseWheel(TShiftState Shift);
    void RefreshHotTrackAtCursor();
    bool ValidateWithPropertiesOptions(bool AForce);
    void MarkModifiedAndClick();

    virtual void CopyToClipboard() {}
    virtual void CutToClipboard() {}
    virtual void PasteFromClipboard() {}
    virtual void Activate(TcxCustomEditData*& AEditData, bool ANeedSetFocus = true);
    virtual void ActivateByKey(Char Key, TcxCustomEditData*& AEditData);
    virtual void ActivateByMouse(TShiftState Shift, Integer X, Integer Y, TcxCustomEditData*& AEditData);
    virtual void Clear();
    virtual bool Deactivate();
    virtual TClass GetPropertiesClass() { return TcxCustomEditProperties::StaticClass(); }
    virtual bool IsChildWindow(HWND AWnd);
    virtual bool IsEditClass() { return false; }
    virtual bool IsRepositoryItemAcceptable(TcxEditRepositoryItem* ARepositoryItem);
    virtual void PrepareEditValue(const Variant&, Variant&, bool) {}
    virtual void SelectAll() {}
    virtual Integer GetTextBaseLine() { return 0; }
    virtual bool HasTextBaseLine() { return false; }
    void Reset();

    // ---- Properties
    TcxCustomEditProperties* ActiveProperties();
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { WriteAutoSize(Value); }
    TcxEditDataBinding* DataBinding() const { return FDataBinding.get(); }
    bool EditModified() const { return FModified; }
    void SetEditModified(bool Value);
    Variant EditValue() { return ReadEditValue(); }
    void SetEditValue(const Variant& Value) { WriteEditValue(Value); }
    Variant EditingValue() { return ReadEditingValue(); }
    Variant InternalEditValue() { return ReadEditValue(); }
    void SetInternalEditValue(const Variant& Value) { WriteInternalEditValue(Value); }
    TcxCustomEditProperties* InternalProperties() const { return FProperties.get(); }
    TcxCustomEditProperties* Properties() const { return FProperties.get(); }
    void SetProperties(TcxCustomEditProperties* Value) { FProperties->Assign(Value); }
    bool IsEditValidated() const { return FIsEditValidated; }
    bool IsEditValidating() const { return FIsEditValidating; }
    bool IsHiding() const { return FIsHiding; }
    bool IsPosting() const { return FIsPosting; }
    bool IsInplace() override { return FIsInplace; }
    bool ModifiedAfterEnter() const { return FModifiedAfterEnter; }
    void SetModifiedAfterEnter(bool Value);
    bool ValidationError() const { return FValidationError; }
    const String& ValidationErrorText() const { return FValidationErrorText; }
    TcxEditRepositoryItem* RepositoryItem() const { return FRepositoryItem; }
    void SetRepositoryItem(TcxEditRepositoryItem* Value);
    TcxEditStyle* Style() const { return static_cast<TcxEditStyle*>(TcxContainer::Style()); }
    TcxEditStyle* StyleDisabled() const { return static_cast<TcxEditStyle*>(TcxContainer::StyleDisabled()); }
    TcxEditStyle* StyleFocused() const { return static_cast<TcxEditStyle*>(TcxContainer::StyleFocused()); }
    TcxEditStyle* StyleHot() const { return static_cast<TcxEditStyle*>(TcxContainer::StyleHot()); }
    TcxCustomEditViewInfo* ViewInfo() const { return static_cast<TcxCustomEditViewInfo*>(TcxContainer::ViewInfo()); }
    TcxCustomEditData* EditData() const { return FEditData; }
    Integer CaptureButtonVisibleIndex() const { return FCaptureButtonVisibleIndex; }
    // cxMaxInt while unset.
    Integer AnchorX() const { return FAnchorX; }
    Integer AnchorY() const { return FAnchorY; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TcxInplaceEditParams InplaceParams;
    TcxEditContentParams ContentParams;

    const TKeyEvent& OnAfterKeyDown() const { return FOnAfterKeyDown; }
    void SetOnAfterKeyDown(TKeyEvent Value) { FOnAfterKeyDown = std::move(Value); }
    // Whether the editor keeps a key to itself rather than leaving it to the control that hosts
    // it in place (a grid moving between cells, say). None here: a key the editor leaves reaches
    // the host through OnAfterKeyDown.
    virtual bool IsEditorKey(Word, TShiftState) { return false; }
    // Tells the host of a key the editor left, through OnAfterKeyDown, unless the editor keeps
    // that key to itself.
    void FireAfterKeyDown(Word& Key, TShiftState Shift);
    // A placeholder the designer shows the properties' events under; never called.
    const TNotifyEvent& PropertiesEvents() const { return FPropertiesEvents; }
    void SetPropertiesEvents(TNotifyEvent Value) { FPropertiesEvents = std::move(Value); }
    const TcxEditEditingEvent& OnEditing() const { return FOnEditing; }
    void SetOnEditing(TcxEditEditingEvent Value) { FOnEditing = std::move(Value); }
    const TNotifyEvent& OnPostEditValue() const { return FOnPostEditValue; }
    void SetOnPostEditValue(TNotifyEvent Value) { FOnPostEditValue = std::move(Value); }

    void SetParent(TWinControl* AParent) override;

    // IcxEditRepositoryItemListener
    void RepositoryItemRemoved(TcxEditRepositoryItem* Sender) override;
    void RepositoryItemPropertiesChanged(TcxEditRepositoryItem* Sender) override;
    // IdxFadingObject: a standalone editor whose look offers fading fades between its normal
    // and hot pictures.
    bool IsFadingAllowed() override { return CanFadeEditor(); }
    void FadeImageChanged() override { Invalidate(); }
    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override {
        GetEditorFadingImages(AImage1, AImage2);
    }
    virtual bool CanFadeEditor();
    virtual void GetEditorFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2);
    // IcxEditOwner
    TcxCustomEditViewData* CreateOwnerViewData(bool& AIsViewDataCreated) override;
    void InvalidateArea(const TRect& ARect, bool AEraseBackground) override;
    // IcxSpellCheckerEdit
    bool SupportsSpelling() override { return false; }
    void ApplySpellingReplacement(const String&, bool) override {}
    void WriteIsBarControl(bool AValue) override { FIsBarControl = AValue; }
    void StoreValueFromSpellChecker(const Variant& AValue) override;
    bool IsBarControl() const { return FIsBarControl; }

    // ---- Called by the binding and the change-events catcher
    virtual void CallOnChange();
    virtual void CallOnEditValueChanged();
    virtual void ResetToStoredValue();
    virtual void SetInnerEditValue(const Variant&) {}
    virtual void SyncDisplayValue() {}
    virtual String GetInnerEditText() { return String(); }
    virtual void PropertiesChanged(TObject* Sender);
    virtual void HandleEditDataCleared() {}
    virtual TcxCustomEditViewData* CreateEditViewData();
    virtual bool PaintsOwnButtons(HDC) { return false; }
    virtual bool HasBackground() { return false; }
    virtual bool IsStandaloneTransparent() { return !FIsInplace && FTransparent; }
    virtual bool WantsParentBackground() { return false; }
    virtual bool UsesStyleColor() { return false; }
    virtual bool PaintsDataBoundCopy();
    bool HasValidationError() const { return FValidationError; }
    // The style the editor paints with in AState.
    TcxCustomEditStyle* StyleForState(TcxContainerState AState) {
        return static_cast<TcxCustomEditStyle*>(GetStyleForState(AState));
    }
    // Background and text colours a standalone editor supplies itself (clDefault: none).
    virtual void SuppliedColors(TColor& ABackgroundColor, TColor& ATextColor) { GetSkinColors(ABackgroundColor, ATextColor); }

    // The component's own handling of an action first, then the data binding's.
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;
    // The editor's action, then the actions of its properties' buttons.
    void InitiateAction() override;
protected:
    // Inside DoEditing, while the editor asks for edit mode.
    bool EditModeSetting() const { return FEditModeSetting; }
    virtual void UpdateExtraState() {}
    virtual void AdjustInnerEditPosition();
    virtual void FinishPosting() { FIsPosting = false; }
    virtual void StartPosting() { FIsPosting = true; }
    virtual void RecalculateAtPoint(const TPoint& P, TcxMouseButton Button, TShiftState Shift, bool AIsMouseEvent);
    virtual void UpdateAnchors();
    virtual void HandleInnerEditChange(TObject* Sender);
    virtual void CreateInnerEdit() {}
    virtual void ClickDefaultButton();
    virtual void HandleAutoSizeChanged() {}
    virtual void DoButtonClick(Integer AButtonVisibleIndex);
    virtual void DoButtonDown(Integer) {}
    virtual void DoButtonUp(Integer) {}
    virtual void FireChange();
    virtual void FireEditValueChanged();
    virtual void DoEditKeyDown(Word& Key, TShiftState Shift);
    virtual void DoEditKeyPress(Char& Key);
    virtual void DoEditKeyUp(Word&, TShiftState) {}
    virtual void HandleTabPressed(bool) {}
    virtual void DoFocusChanged();
    virtual void FocusAndSelect();
    virtual void HandleEnter();
    virtual void ApplyReadOnlyToInnerEdit();
    virtual Variant GetNullValue() { return Null(); }
    virtual TClass GetDataBindingClass() { return TcxEditDataBinding::StaticClass(); }
    virtual TClass GetEditDataClass() { return nullptr; }
    virtual Variant ReadEditingValue();
    virtual Variant ReadEditValue() { return FEditValue; }
    virtual TClass GetInnerEditClass() { return nullptr; }
    virtual TcxEditSizeProperties GetEditSizeProperties();
    virtual void InitializeEdit();
    virtual void InitializeInnerEdit();
    virtual void InitializeViewData(TcxCustomEditViewData* AViewData);
    virtual bool IsEditable() { return true; }
    virtual Variant GetEditingValueFromText() { return FEditValue; }
    virtual void StoreDisplayValue() {}
    virtual void StoreEditValue(const Variant& AValue);
    virtual bool IsAutoSizeActive() { return !FIsInplace && FAutoSize; }
    virtual bool IsHeightFollowingWidth() { return false; }
    virtual bool IsWidthFollowingContent();
    virtual bool IsSpecialKey(Word, TShiftState) { return false; }
    virtual bool IsSpecialChar(Char) { return false; }
    virtual bool CanModifyValue();
    virtual bool IsFocusedInForm();
    virtual bool ClicksWhileLoading() { return false; }
    virtual bool IsButtonShortCut(Word, TShiftState) { return false; }
    virtual bool IsEditValueStored() { return true; }
    virtual bool IsValidCharForProvider(Char AChar);
    virtual bool WantsAfterKeyDownEvent() { return false; }
    virtual bool UsesAnchors() { return UsesAnchorX() || UsesAnchorY(); }
    virtual bool UsesAnchorX() { return false; }
    virtual bool UsesAnchorY() { return false; }
    virtual bool ReportsPostingErrors() { return !FIsInplace; }
    virtual void RunDisplayValueValidation(Variant& ADisplayValue, String& AErrorText, bool& AError);
    virtual void CommitDisplayValue(const Variant& ADisplayValue);
    virtual void ReportValidationError(const String& AErrorText, TcxEditValidationOptions AValidationOptions,
                                       bool ACanAbort);
    virtual void DrawDataBoundCopy();
    virtual bool IsInnerEditReadOnly();
    virtual void AfterRepositoryItemChange() {}
    virtual void BeforeRepositoryItemChange() {}
    virtual bool SendActivationKey(Char) { return true; }
    virtual bool SetDisplayTextChecked(const String&) { return false; }
    virtual void WriteAutoSize(bool Value);
    virtual void WriteEditValue(const Variant& Value);
    virtual void WriteInternalEditValue(const Variant& Value);
    virtual void SyncEditValueFromText() {}
    virtual bool WantsTabKey() { return FIsInplace; }
    virtual bool RefreshDisplayOnFocusChange() { return true; }
    virtual void UpdateDrawValue() {}
    virtual bool CanProcessKey(Word Key, TShiftState Shift);
    virtual bool CanProcessChar(Char& Key);
    virtual bool HandlesNavigationKeys() { return false; }
    virtual void HandleLinkedWindowMessage(TMessage& Message);
    virtual void InstallWindowProcHook();
    virtual void RemoveWindowProcHook();

    // ---- Container and control overrides
    bool HandlesTabKey() override { return false; }
    bool DoInnerControlDefaultHandler(TMessage& Message) override;
    void ProcessViewInfoChanges() override;
    bool RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) override;
    TRect GetBorderExtent() override;
    Integer GetSkinEditorState() override;
    TcxContainerStyleClass GetStyleClass() override { return CreateEditStyle; }
    TRect GetExtraRegionBounds() override;
    TcxContainerStyleValues GetNotPublishedStyleValues() override;
    bool AreVisualStylesUsed() override;
    void SetInnerControlBoundsToClient() override;
    void FocusInnerControl() override;
    bool IsTransparentBackground() override { return WantsParentBackground() || IsStandaloneTransparent(); }
    bool CanFocusOnClick() override;
    void FocusChanged() override;
    void DefineProperties(TFiler* Filer) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void ReadState(TReader* Reader) override;
    bool CanResize(Integer& NewWidth, Integer& NewHeight) override;
    // An alignment that no longer fixes a side gives it back to the auto size.
    void RequestAlign() override;
    void CreateHandle() override;
    void Paint() override;
    void Click() override;
    void DblClick() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void GetTabOrderList(std::vector<TWinControl*>& List) override;
    void WndProc(TMessage& Message) override;
    void CMEnter(TMessage& Message) override;
    void ChangeScale(Integer M, Integer D) override;
    bool IsDoubleBufferedPaint() override;

    void SaveModifiedState();
    void RestoreModifiedState();
    // RunValidation: whether the display value is valid under AValidationOptions.
    bool RunValidation(TcxEditValidationOptions AValidationOptions, bool AForce);
    void InternalPostEditValue(bool AValidateEdit);
    void SetInternalDisplayValue(const Variant& Value) { SetInnerEditValue(Value); }
    // The exit processing: validation and posting when the focus leaves.
    void HandleExit();
    // The validated text back in the editor when a handler changed it.
    void ApplyValidatedText(const Variant& ADisplayValue);
    // With change events locked; pending events fire at the unlock, and are dropped when the
    // step raises so that no handler runs while an exception is on its way out.
    template <typename F>
    void WithChangeEventsLocked(F AStep) {
        LockChangeEvents(true);
        try {
            AStep();
        } catch (...) {
            LockChangeEvents(false, false);
            throw;
        }
        LockChangeEvents(false);
    }

    TcxCustomEditData* FEditData = nullptr;
    IcxCustomInnerEdit* FInnerEdit = nullptr;
    bool FIsUserAction = false;
    bool FIsKeyPressHandled = false;
    Variant FPrevEditValue;
    bool FIsEditValidated = false;

private:
    friend class TcxEditChangeEventsCatcher;
    void InitializeCreation(bool AIsInplace);
    void AttachToProperties(TcxCustomEditProperties* AProperties, bool AAttach);
    void HandleDblClickTimer(TObject* Sender);
    void ProcessClearKey();
    void ProcessClickKey(Word& Key);
    void ProcessEnterKey(Word& Key);
    void ProcessEscapeKey(Word& Key);
    void ProcessTabKey(Word& Key, TShiftState Shift);
    void ReadHeight(TReader* Reader);
    void WriteHeight(TWriter* Writer);
    void ReadWidth(TReader* Reader);
    void WriteWidth(TWriter* Writer);
    void ReadAnchorX(TReader* Reader);
    void WriteAnchorX(TWriter* Writer);
    void ReadAnchorY(TReader* Reader);
    void WriteAnchorY(TWriter* Writer);
    bool IsHeightWritten(TFiler* Filer);
    bool IsWidthWritten(TFiler* Filer);
    void HandleHintShow(TMessage& Message);
    TcxBitmap32* CreateFadingImage(const TPoint& P);
    void HandleClipboardMessage(TMessage& Message);
    bool ParentHasClass(const String& AClassName);
    void FireEventWithSavedState(bool AChange);

    Integer FAnchorX = cxMaxInt;
    Integer FAnchorY = cxMaxInt;
    // Anchors read from a stream and still to be scaled.
    bool FAnchorXToScale = false;
    bool FAnchorYToScale = false;
    bool FAutoSize = true;
    Integer FCaptureButtonVisibleIndex = -1;
    std::unique_ptr<TcxEditChangeEventsCatcher> FChangeEventsCatcher;
    Integer FClickLockCount = 0;
    std::unique_ptr<TcxTimer> FDblClickTimer;
    bool FEditModeSetting = false;
    Integer FEditValueChangingLockCount = 0;
    bool FFocused = false;
    bool FIsBarControl = false;
    bool FIsFirstSetSize = false;
    bool FApplyingAlignAutoSize = false;
    bool FIsHiding = false;
    bool FIsInplace = false;
    bool FIsJustCreated = false;
    bool FIsPosting = false;
    bool FModified = false;
    bool FModifiedAfterEnter = false;
    bool FNeedFocusOnClick = true;
    TKeyEvent FOnAfterKeyDown;
    TcxEditEditingEvent FOnEditing;
    TNotifyEvent FPropertiesEvents;
    TNotifyEvent FOnPostEditValue;
    std::vector<TcxEditModifiedState> FPrevModifiedList;
    TcxEditRepositoryItem* FRepositoryItem = nullptr;
    bool FTransparent = false;
    bool FIsEditValidating = false;
    Integer FLockValidate = 0;
    bool FValidateErrorProcessing = false;
    bool FValidationError = false;
    String FValidationErrorText;
    std::unique_ptr<TcxEditDataBinding> FDataBinding;
    Variant FEditValue;
    std::unique_ptr<TcxCustomEditProperties> FProperties;
    std::vector<std::unique_ptr<TcxCustomEditData>> FOwnedEditData;
    TcxWindowProcLinkedObject* FWindowProcObject = nullptr;
};

// ==== In-place edit list

// Hidden in-place editors kept for re-use from cell to cell: one per properties object
// attached to it, and free ones per properties class.
class TcxInplaceEditList : public TObject {
    QV_CLASS(TcxInplaceEditList, TObject)
    explicit TcxInplaceEditList(TComponent* AEditorOwner);
    ~TcxInplaceEditList() override;

    // The editor attached to AProperties (attaching a free one of its kind, else a new one),
    // holding AProperties' settings.
    TcxCustomEdit* GetEdit(TcxCustomEditProperties* AProperties);
    // A free editor for properties of APropertiesClass, made when there is none.
    TcxCustomEdit* GetEdit(TClass APropertiesClass);
    TcxCustomEdit* FindEdit(TcxCustomEditProperties* AProperties);
    TcxCustomEdit* FindEdit(TClass APropertiesClass);
    void RemoveItem(TcxCustomEditProperties* AProperties);
    void RemoveItem(TClass APropertiesClass);
    // The editor attached to AProperties becomes free; it stays in the list.
    void DisconnectProperties(TcxCustomEditProperties* AProperties);
    Integer Count() const { return static_cast<Integer>(FItems.size()); }
    TComponent* EditorOwner() const { return FEditorOwner; }

private:
    struct TcxEditListItem {
        TcxCustomEdit* Edit = nullptr;
        TcxCustomEditProperties* Properties = nullptr;
    };
    Integer FindItem(TcxCustomEditProperties* AProperties, bool AAttach);
    Integer FindFreeItem(TClass AContainerClass);
    TcxCustomEdit* CreateEdit(TClass AContainerClass);
    void RemoveItemAt(Integer AIndex);

    std::vector<TcxEditListItem> FItems;
    TComponent* FEditorOwner;
};

// The live in-place edit lists; empty when none lives.
const std::vector<TcxInplaceEditList*>& InplaceEditLists();

// ---- Shared routines of the edit framework

bool VarEqualsExactType(const Variant& V1, const Variant& V2);
bool VarEqualsCompatible(const Variant& V1, const Variant& V2);
bool IsWhiteSpaceChar(Char C);
void SendKeyMessage(TWinControl* AControl, UINT AMessage, WPARAM AKey);
void SendKeyDownMessage(TWinControl* AControl, WPARAM AKey);
void SendCharMessage(TWinControl* AControl, WPARAM AKey);
void SendMouseMessage(TWinControl* AControl, UINT AMessage, TShiftState AShift, const TPoint& APoint);
void AddRegion(HRGN ADest, HRGN ASource);
TComponent* FindOwnerComponent(TPersistent* APersistent);
TShiftState ShiftOfMouseButton(TMouseButton AButton);
TShiftState ShiftOfCxMouseButton(TcxMouseButton AButton);

void cxEditInitialization();
void cxEditFinalization();
