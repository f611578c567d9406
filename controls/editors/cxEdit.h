#pragma once
// The edit framework's editor side: the buttons an editor carries inside its frame (a
// collection owned by the editor's properties, optionally following host actions) and the
// per-button record the editor's layout fills for painting.

#include "controls/core/cxClasses.h"
#include "controls/editors/cxContainer.h"
#include "controls/editors/cxEditUtils.h"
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
    // The caption without its hot-key markers.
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

// One visible button of a calculated editor.
class TcxEditButtonViewInfo : public TPersistent {
    QV_CLASS(TcxEditButtonViewInfo, TPersistent)
    TcxEditButtonViewInfo() = default;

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
};

// The caption without hot-key markers: "&&" gives one "&", a lone trailing "&" gives "_".
String RemoveEditButtonHotKeyMarkers(const String& ACaption);

// ==== Edit styles

enum TcxEditBorderStyle { ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsUltraFlat, ebsOffice11 };
enum TcxEditButtonTransparency { ebtNone, ebtInactive, ebtAlways, ebtHideInactive, ebtHideUnselected };
// The four directions of the control library (dirLeft to dirDown).
using TcxEditGradientDirection = TcxDirection;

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
void cxEditInitialization();
void cxEditFinalization();
