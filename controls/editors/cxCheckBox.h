#pragma once
// The check box unit: the check box editor (its settings, control, layout and painting), the
// routines that draw one check for it and for the check list box, captioned items, and the
// check states one value holds for several check boxes at once (a check list box), in the
// four stored forms that such a value takes.

#include "controls/core/cxClasses.h"
#include "controls/editors/cxEdit.h"
#include "controls/editors/cxTextEditProperties.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Variant.h"

#include <array>
#include <memory>
#include <vector>

// ==== Captioned items as a list

// The count and captions of captioned items, as the value conversions read them.
class IcxCaptionItemList : public virtual IInterface {
    QV_INTERFACE(IcxCaptionItemList, "{6E1D3C27-94A8-4B0F-8C5E-2A7F31D9B604}")
public:
    virtual String GetCaption(Integer AIndex) = 0;
    virtual Integer GetCount() = 0;
};

// ==== Check-state values

using TcxCheckStates = std::vector<TcxCheckBoxState>;

// The custom form is the check list box's own (its events); the conversions here handle the
// other four.
enum TcxCheckStatesValueFormatEx { cvfCaptions, cvfIndices, cvfInteger, cvfStatesString, cvfCustom };
QV_ENUM_NAMES(TcxCheckStatesValueFormatEx, u"cvfCaptions", u"cvfIndices", u"cvfInteger", u"cvfStatesString",
              u"cvfCustom")
using TcxCheckStatesValueFormat = TcxCheckStatesValueFormatEx;

// The states of AItems' items as one value. States missing from AStates count as unchecked;
// the custom form gives Null.
Variant EncodeCheckStates(const TcxCheckStates& AStates, IcxCaptionItemList* AItems, TcxCheckStatesValueFormat AFormat);
// AStates gets one state per item. A value that does not read in AFormat (or names what the
// items lack) answers False and leaves every item unchecked.
bool DecodeCheckStates(const Variant& AValue, IcxCaptionItemList* AItems, TcxCheckStatesValueFormat AFormat,
                       TcxCheckStates& AStates);

// ==== Captioned items

class TcxCaptionItem : public TCollectionItem {
    QV_CLASS(TcxCaptionItem, TCollectionItem)
    explicit TcxCaptionItem(TCollection* Collection) : TCollectionItem(Collection) {}

    void Assign(TPersistent* Source) override;
    const String& Caption() const { return FCaption; }
    // A new caption re-sorts a sorted collection, else tells the collection of the change.
    void SetCaption(const String& Value);
    Integer Tag() const { return FTag; }
    void SetTag(Integer Value) { FTag = Value; }
    bool IsTagStored() const { return FTag != 0; }

private:
    String FCaption;
    Integer FTag = 0;
};

class TcxCaptionItems : public TcxOwnedInterfacedCollection, public IcxCaptionItemList {
    QV_CLASS(TcxCaptionItems, TcxOwnedInterfacedCollection)
    TcxCaptionItems(TPersistent* AOwner, TClass AItemClass = nullptr);

    TcxCaptionItem* Items(Integer AIndex) const { return static_cast<TcxCaptionItem*>(TCollection::Items(AIndex)); }
    // IcxCaptionItemList
    String GetCaption(Integer AIndex) override { return Items(AIndex)->Caption(); }
    Integer GetCount() override { return Count(); }
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaceOf(this, IID, Obj); }
    Integer _AddRef() override { return -1; }
    Integer _Release() override { return -1; }

protected:
    // Captions in the locale's order, case ignored.
    Integer CompareItemsByIndex(TCollectionItem* AItem1, TCollectionItem* AItem2) override;
};

// ==== Check box settings

enum TcxCheckBoxNullValueShowingStyle { nssUnchecked, nssInactive, nssGrayedChecked };
QV_ENUM_NAMES(TcxCheckBoxNullValueShowingStyle, u"nssUnchecked", u"nssInactive", u"nssGrayedChecked")
QV_ENUM_NAMES(TcxCheckBoxState, u"cbsUnchecked", u"cbsChecked", u"cbsGrayed")

class TcxCustomCheckBoxProperties : public TcxCustomEditProperties {
    QV_CLASS(TcxCustomCheckBoxProperties, TcxCustomEditProperties)
    explicit TcxCustomCheckBoxProperties(TPersistent* AOwner);
    ~TcxCustomCheckBoxProperties() override;

    bool CanCompareEditValue() override { return true; }
    bool IsValidationSupported() override { return true; }
    bool UsesDisplayValue() override { return true; }
    bool IsResetEditClass() override { return true; }
    bool CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2) override;
    TClass GetContainerClass() override;
    TcxContainerStyleClass GetStyleClass() override;
    TClass GetEditViewDataClass() override;
    TClass GetViewInfoClass() override;
    String GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
    TcxEditSpecialFeatures GetSpecialFeatures() override;
    TcxEditSupportedOperations GetSupportedOperations() override;
    bool IsActivationKey(Char AKey) override { return AKey == u' '; }
    bool IsEditValueValid(Variant& EditValue, bool AEditFocused) override;
    // The display value is the value's state as an integer.
    void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) override;

    // The glyph strip, made on first use; its changes reach Changed.
    virtual TBitmap* GetInternalGlyph();
    // The check list box's inner check boxes answer True.
    virtual bool IsEmbeddedCheckBox() { return false; }

    // checked when the value equals ValueChecked, else unchecked when it equals
    // ValueUnchecked, else grayed; a Boolean against a non-null value compares as text.
    TcxCheckBoxState GetState(const Variant& AEditValue);
    Variant ValueOfState(TcxCheckBoxState AState);
    bool HasGlyph() const { return FGlyph != nullptr; }

    // ---- Properties
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value);
    bool IsCaptionAssigned() const { return FIsCaptionAssigned; }
    void ClearCaptionAssigned() { FIsCaptionAssigned = false; }
    String DisplayChecked() const { return DisplayText(cbsChecked); }
    void SetDisplayChecked(const String& Value) { WriteDisplayText(cbsChecked, Value); }
    String DisplayGrayed() const { return DisplayText(cbsGrayed); }
    void SetDisplayGrayed(const String& Value) { WriteDisplayText(cbsGrayed, Value); }
    String DisplayUnchecked() const { return DisplayText(cbsUnchecked); }
    void SetDisplayUnchecked(const String& Value) { WriteDisplayText(cbsUnchecked, Value); }
    bool FullFocusRect() const { return FFullFocusRect; }
    void SetFullFocusRect(bool Value) { WriteFlag(FFullFocusRect, Value); }
    TBitmap* Glyph() { return GetInternalGlyph(); }
    // Nil frees the glyph; anything else is copied into it.
    void SetGlyph(TBitmap* Value);
    Integer GlyphCount() const { return FGlyphCount; }
    void SetGlyphCount(Integer Value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value) { WriteFlag(FMultiLine, Value); }
    TcxCheckBoxNullValueShowingStyle NullStyle() const { return FNullStyle; }
    void SetNullStyle(TcxCheckBoxNullValueShowingStyle Value);
    bool ShowEndEllipsis() const { return FShowEndEllipsis; }
    void SetShowEndEllipsis(bool Value) { WriteFlag(FShowEndEllipsis, Value); }
    bool UseAlignmentWhenInplace() const { return FUseAlignmentWhenInplace; }
    void SetUseAlignmentWhenInplace(bool Value) { WriteFlag(FUseAlignmentWhenInplace, Value); }
    const Variant& ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const Variant& Value);
    const Variant& ValueGrayed() const { return FValueGrayed; }
    void SetValueGrayed(const Variant& Value);
    const Variant& ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const Variant& Value);
    // The horizontal part of the editor alignment.
    TAlignment HorzAlignment() { return Alignment()->Horz(); }
    void SetHorzAlignment(TAlignment Value) { Alignment()->SetHorz(Value); }

    // Form storage rules.
    bool IsDisplayCheckedStored() const { return FIsDisplayCheckStateAssigned[cbsChecked]; }
    bool IsDisplayGrayedStored() const { return FIsDisplayCheckStateAssigned[cbsGrayed]; }
    bool IsDisplayUncheckedStored() const { return FIsDisplayCheckStateAssigned[cbsUnchecked]; }
    bool IsValueCheckedStored() const;
    bool IsValueGrayedStored() const { return !VarIsNull(FValueGrayed); }
    bool IsValueUncheckedStored() const;
    bool IsHorzAlignmentStored() { return Alignment()->IsHorzStored(); }

    // The default texts: "True", "False" and empty.
    static String DefaultDisplayText(TcxCheckBoxState AState);
    // The assigned text of a state, else its default.
    String DisplayText(TcxCheckBoxState AState) const;

protected:
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;
    void DefineProperties(TFiler* Filer) override;

private:
    bool IsLoadingOwner();
    void WriteDisplayText(TcxCheckBoxState AState, const String& Value);
    void WriteFlag(bool& AField, bool AValue);
    // Not Null or Null allowed, and exactly equal to none of the three values.
    bool AcceptsValue(const Variant& Value, bool ANullAllowed);
    void ReadLegacyCaption(TReader* Reader);

    bool FAllowGrayed = false;
    String FCaption;
    std::array<String, 3> FDisplayCheckState;
    bool FFullFocusRect = false;
    std::unique_ptr<TBitmap> FGlyph;
    Integer FGlyphCount = 6;
    bool FIsCaptionAssigned = false;
    std::array<bool, 3> FIsDisplayCheckStateAssigned{};
    bool FMultiLine = false;
    TcxCheckBoxNullValueShowingStyle FNullStyle = nssGrayedChecked;
    bool FShowEndEllipsis = false;
    bool FUseAlignmentWhenInplace = false;
    Variant FValueChecked;
    Variant FValueGrayed;
    Variant FValueUnchecked;
};

class TcxCheckBoxProperties : public TcxCustomCheckBoxProperties {
    QV_CLASS(TcxCheckBoxProperties, TcxCustomCheckBoxProperties)
    explicit TcxCheckBoxProperties(TPersistent* AOwner) : TcxCustomCheckBoxProperties(AOwner) {}
};

// Never has a border.
class TcxCheckBoxStyle : public TcxEditStyle {
    QV_CLASS(TcxCheckBoxStyle, TcxEditStyle)
    using TcxEditStyle::TcxEditStyle;
    bool HasBorder() override { return false; }
};

TcxContainerStyle* CreateCheckBoxStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                       TcxContainerStateItem AState);

// ==== Check drawing

enum TcxEditCheckState { ecsNormal, ecsHot, ecsPressed, ecsDisabled };

// Draws one check into ACheckRect: a glyph strip cell, the painter's check, or the library's
// own drawing by border style. ABackgroundColor fills only with ADrawBackground.
void PaintEditCheck(TcxCanvas* ACanvas, const TRect& ACheckRect, TcxCheckBoxState AState, TcxEditCheckState ACheckState,
                    TBitmap* AGlyph, Integer AGlyphCount, TcxEditBorderStyle ABorderStyle, bool ANativeStyle,
                    TColor ABorderColor, TColor ABackgroundColor, bool ADrawBackground, bool AIsDesigning,
                    bool AFocused, bool AGrayedGlyphs, TcxCustomLookAndFeelPainter* APainter,
                    TcxCheckBoxNullValueShowingStyle ANullValueShowingStyle = nssGrayedChecked);
void MeasureEditCheck(TcxCanvas* ACanvas, bool ANativeStyle, TBitmap* AGlyph, TcxCustomLookAndFeelPainter* APainter,
                      Integer AGlyphCount, TSize& ASize);
// The strip cell of a state; always a cell of the strip when ACount > 0.
Integer CalculateCheckGlyphIndex(TcxCheckBoxState AState, TcxEditCheckState ACheckState, bool AGrayedGlyphs,
                                 Integer ACount);
Integer CheckBorderOffsetFor(TcxEditBorderStyle ABorderStyle, bool ANativeStyle, bool AHasGlyph,
                             TcxCustomLookAndFeelPainter* APainter);
bool IsCheckGlyphUsable(TBitmap* AGlyph, Integer ACount);
Integer CheckThemeStateId(TcxCheckBoxState AState, TcxEditCheckState ACheckState);
void PaintCheckCaption(TcxCanvas* ACanvas, const String& AText, TFont* AFont, bool AEnabled, Integer AFlags,
                       const TRect& ATextRect, TColor ATextColor);
// The check mark alone: black where the system's checked box differs from its unchecked one.
// Nil outside the unit's life.
TBitmap* CheckMarkMask();
// Made at the unit's start-up from the system's check-box strip and freed at its end.
void BuildCheckMarkMask();
void FreeCheckMarkMask();

// ==== Check box layout

class TcxCustomCheckBox;
class TcxCustomCheckBoxViewInfo;

class TcxCheckBoxFadingHelper : public TcxCustomEditFadingHelper {
    QV_CLASS(TcxCheckBoxFadingHelper, TcxCustomEditFadingHelper)
    explicit TcxCheckBoxFadingHelper(TcxCustomCheckBoxViewInfo* AViewInfo) : FViewInfo(AViewInfo) {}

    bool IsFadingAllowed() override;
    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override;
    TcxCustomEditViewInfo* GetEditViewInfo() override;
    void Invalidate() override;
    // Starts or stops fading when the check's state changed since the last layout.
    void UpdateState();

protected:
    bool UsesFadingLook() override;

private:
    TcxBitmap32* CreateFadingImage(TcxEditCheckState AState);

    TcxEditCheckState FState = ecsNormal;
    TcxCustomCheckBoxViewInfo* FViewInfo;
};

class TcxCustomCheckBoxViewInfo : public TcxCustomTextEditViewInfo {
    QV_CLASS(TcxCustomCheckBoxViewInfo, TcxCustomTextEditViewInfo)
    TcxCustomCheckBoxViewInfo();
    ~TcxCustomCheckBoxViewInfo() override;

    void Assign(TObject* Source) override;
    TcxRegion* GetUpdateRegion(TcxContainerViewInfo* AViewInfo) override;
    void Offset(Integer DX, Integer DY) override;
    using TcxCustomTextEditViewInfo::IsHotTrack;
    bool IsHotTrack() override { return true; }
    bool IsHotTrack(const TPoint&) override { return true; }
    using TcxCustomTextEditViewInfo::NeedShowHint;
    bool NeedShowHint(TcxCanvas* ACanvas, const TPoint& P, TRect& ATextRect, bool& AIsMultiLine, String& AText,
                      const TRect& AVisibleBounds) override;
    using TcxCustomTextEditViewInfo::Repaint;
    bool Repaint(TWinControl* AControl, const TRect& AInnerEditRect, TcxContainerViewInfo* AViewInfo) override;
    void DrawText(TcxCanvas* ACanvas) override;
    void Paint(TcxCanvas* ACanvas) override;
    TcxCustomCheckBox* Edit() const;
    // The caption is drawn embossed only for a disabled check box in the classic looks.
    bool IsCaptionEnabledLook();

    TAlignment Alignment = taLeftJustify;
    Integer CheckBorderOffset = 0;
    TcxEditBorderStyle CheckBoxBorderStyle = ebsNone;
    TBitmap* CheckBoxGlyph = nullptr;
    Integer CheckBoxGlyphCount = 0;
    TcxEditCheckState CheckBoxLastState = ecsNormal;
    TRect CheckBoxRect;
    TSize CheckBoxSize{0, 0};
    TcxEditCheckState CheckBoxState = ecsNormal;
    Integer DrawCaptionFlags = 0;
    TRect FocusRect;
    bool HasGlyph = false;
    bool IsTextColorAssigned = false;
    TcxCheckBoxNullValueShowingStyle NullValueShowingStyle = nssGrayedChecked;
    TcxCheckBoxState State = cbsUnchecked;
    TcxCheckBoxFadingHelper* FadingHelper() const { return FFadingHelper.get(); }

protected:
    void PaintContent(TcxCanvas* ACanvas) override;

private:
    std::unique_ptr<TcxCheckBoxFadingHelper> FFadingHelper;
};

class TcxCustomCheckBoxViewData : public TcxCustomEditViewData {
    QV_CLASS(TcxCustomCheckBoxViewData, TcxCustomEditViewData)
    explicit TcxCustomCheckBoxViewData(TcxCustomEditProperties* AProperties) : TcxCustomEditViewData(AProperties) {}

    void Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                   TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
    Variant EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) override;
    TcxEditBorderStyle GetBorderStyle() override { return ebsNone; }

    // Library text flags; AForDrawing adds the vertical centring.
    virtual Integer GetDrawTextFlags(TcxCustomCheckBoxViewInfo* AViewInfo, bool AForDrawing = true);
    virtual void CalculateCheckBoxRect(TcxCustomCheckBoxViewInfo* AViewInfo, TRect& R);
    virtual void CalculateCheckBoxState(TcxCustomCheckBoxViewInfo* AViewInfo, const TPoint& P, TShiftState Shift,
                                        TcxMouseButton Button);
    virtual void CalculateTextRect(TcxCustomCheckBoxViewInfo* AViewInfo, TRect& R);

    TcxCustomCheckBoxProperties* Properties() const {
        return static_cast<TcxCustomCheckBoxProperties*>(TcxCustomEditViewData::Properties());
    }

protected:
    void CalculateConstantPartSize(TcxCanvas* ACanvas, bool AIsInplace, TSize& ASize, TcxCustomEditViewInfo* AViewInfo,
                                   TSize& AMinContentSize, const TcxEditSizeProperties& AEditSizeProperties) override;

private:
    bool IsEmbedded();
    // 2 standalone, 1 in place, 0 embedded.
    Integer CheckMargin();
    void CalculateFocusRect(TcxCustomCheckBoxViewInfo* AViewInfo);
};

// ==== Check box control

class TcxCustomCheckBox : public TcxCustomEdit {
    QV_CLASS(TcxCustomCheckBox, TcxCustomEdit)
    explicit TcxCustomCheckBox(TComponent* AOwner);
    TcxCustomCheckBox(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxCheckBoxProperties::StaticClass(); }
    void PrepareEditValue(const Variant& ADisplayValue, Variant& EditValue, bool AEditFocused) override;
    void Clear() override { SetChecked(false); }
    // Checked to unchecked; grayed to checked; unchecked to grayed with AllowGrayed, else to
    // checked. With ImmediatePost a valid value is posted at once.
    virtual void Toggle();

    TcxCustomCheckBoxProperties* Properties() const {
        return static_cast<TcxCustomCheckBoxProperties*>(TcxCustomEdit::Properties());
    }
    TcxCustomCheckBoxProperties* ActiveProperties() {
        return static_cast<TcxCustomCheckBoxProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomCheckBoxViewInfo* ViewInfo() const {
        return static_cast<TcxCustomCheckBoxViewInfo*>(TcxCustomEdit::ViewInfo());
    }
    TcxCheckBoxState State();
    void SetState(TcxCheckBoxState Value);
    bool Checked() { return State() == cbsChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbsChecked : cbsUnchecked); }
    bool IsCheckPressed() const { return FIsCheckPressed; }
    bool DefaultParentColor() override { return true; }
    // Not while the action's Checked gives the same state.
    bool IsStateStored() const;

protected:
    void InitializeEdit() override;
    void StoreEditValue(const Variant& AValue) override;
    void PropertiesChanged(TObject* Sender) override;
    bool IsEditable() override { return true; }
    // One row unless MultiLine, as wide as the caption's rectangle.
    TcxEditSizeProperties GetEditSizeProperties() override;
    TcxContainerStyleClass GetStyleClass() override { return CreateCheckBoxStyle; }
    Integer GetSkinEditorState() override { return Enabled() ? 0 : 1; }
    TcxContainerStyleValues GetNotPublishedStyleValues() override;
    bool WantsParentBackground() override;
    void Loaded() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DoExit() override;
    void WndProc(TMessage& Message) override;
    void CMParentColorChanged(TMessage& Message) override;
    // Checked follows a custom action's Checked, except over a state the stream gave.
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    TClass GetActionLinkClass() override;

private:
    friend class TcxCheckBoxActionLink;
    // Sets Checked with clicks and change events locked; the change events are dropped.
    void SetCheckedQuietly(bool Value);
    void InvalidateCheckRect();
    // The check shown pressed or not, and the container's state refreshed.
    void SetCheckPressed(bool AValue);

    bool FIsCheckPressed = false;
    bool FIsLoaded = false;
    bool FIsLoadingStateAssigned = false;
    TcxCheckBoxState FLoadingState = cbsUnchecked;
};

// A check box's link to its action also carries Checked, while the box shows the action's
// state (never while grayed).
class TcxCheckBoxActionLink : public TWinControlActionLink {
    QV_CLASS(TcxCheckBoxActionLink, TWinControlActionLink)
    explicit TcxCheckBoxActionLink(TObject* AClient);

    bool IsCheckedLinked() override;
    void SetChecked(bool Value) override;

protected:
    TcxCustomCheckBox* FClient;
};

class TcxCheckBox : public TcxCustomCheckBox {
    QV_CLASS(TcxCheckBox, TcxCustomCheckBox)
    explicit TcxCheckBox(TComponent* AOwner) : TcxCustomCheckBox(AOwner) {}
    TcxCheckBox(TComponent* AOwner, bool AIsInplace) : TcxCustomCheckBox(AOwner, AIsInplace) {}

    TcxCheckBoxProperties* Properties() const {
        return static_cast<TcxCheckBoxProperties*>(TcxCustomCheckBox::Properties());
    }
    void SetProperties(TcxCheckBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// ---- Unit life

// Registers the check box with the editor registry and builds the check-mark mask.
void cxCheckBoxInitialization();
void cxCheckBoxFinalization();
