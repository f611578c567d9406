/*
 * Declares a text label control together with the settings, layout and painting classes behind it.
 * Settings live in a properties object, whose setters store a changed value and then announce it.
 * The view data reads those settings, measures the text and works out the text and separator line
 * rectangles. The view info keeps its own copies of the angle, depth, colours and rectangles and
 * paints from them, so a layout pass has to come before painting. The control ties these together,
 * and its typed accessors depend on the class getters naming matching classes.
 */
#pragma once
// The label: an editor whose edit value is its caption. It draws one text, optionally turned
// by any angle, with a stepped depth effect, a raised, lowered or outlined style, a bitmap
// pattern inside the letters and a separator line beside the text.

#include "controls/editors/cxEdit.h"
#include "controls/editors/cxTextEditProperties.h"

#include <memory>

class TcxCustomLabel;

enum TcxLabelEffect { cxleNormal, cxleFun, cxleExtrude, cxleCool };
// The macro gets the enumerators' names as plain strings without their values, so position alone
// ties a name to its value. Insert or reorder an enumerator and its string together; the same goes
// for the other name lists below.
QV_ENUM_NAMES(TcxLabelEffect, u"cxleNormal", u"cxleFun", u"cxleExtrude", u"cxleCool")
enum TcxLabelStyle { cxlsNormal, cxlsRaised, cxlsLowered, cxlsOutLine };
QV_ENUM_NAMES(TcxLabelStyle, u"cxlsNormal", u"cxlsRaised", u"cxlsLowered", u"cxlsOutLine")
// The side on which the depth copies appear.
enum TcxLabelOrientation { cxoLeft, cxoRight, cxoTop, cxoBottom, cxoLeftTop, cxoLeftBottom, cxoRightTop, cxoRightBottom };
QV_ENUM_NAMES(TcxLabelOrientation, u"cxoLeft", u"cxoRight", u"cxoTop", u"cxoBottom", u"cxoLeftTop", u"cxoLeftBottom",
              u"cxoRightTop", u"cxoRightBottom")
enum TcxLabelLineAlignment { cxllaTop, cxllaCenter, cxllaBottom };
QV_ENUM_NAMES(TcxLabelLineAlignment, u"cxllaTop", u"cxllaCenter", u"cxllaBottom")
enum TdxOrientation { orHorizontal, orVertical };

// ==== The separator line's settings

class TcxLabelLineOptions : public TPersistent {
    QV_CLASS(TcxLabelLineOptions, TPersistent)
    TcxLabelLineOptions() = default;

    // From other line options: all four settings and one notification.
    void Assign(TPersistent* Source) override;
    // Runs after a setting has really changed, once per changed setter call. It is virtual, so a
    // derived class can react without using the OnChanged event.
    virtual void Changed();

    TcxLabelLineAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TcxLabelLineAlignment Value) { Write(FAlignment, Value); }
    TColor InnerColor() const { return FInnerColor; }
    void SetInnerColor(TColor Value) { Write(FInnerColor, Value); }
    TColor OuterColor() const { return FOuterColor; }
    void SetOuterColor(TColor Value) { Write(FOuterColor, Value); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { Write(FVisible, Value); }
    const TNotifyEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }

private:
    // Equal values return early, so repeating a setting costs no notification: on a new object
    // SetVisible(true) calls Changed, and a second SetVisible(true) does nothing. The field is
    // written before Changed runs, so a handler that reads the options back sees the new value.
    // Both parameters share T, so the field and the value must have exactly the same type.
    template <typename T>
    void Write(T& AField, T AValue) {
        if (AField == AValue) return;
        AField = AValue;
        Changed();
    }

    TcxLabelLineAlignment FAlignment = cxllaCenter;
    TColor FInnerColor = clDefault;
    TNotifyEvent FOnChanged;
    TColor FOuterColor = clDefault;
    bool FVisible = false;
};

// ==== Properties

class TcxCustomLabelProperties : public TcxCustomEditProperties {
    QV_CLASS(TcxCustomLabelProperties, TcxCustomEditProperties)
    explicit TcxCustomLabelProperties(TPersistent* AOwner);
    ~TcxCustomLabelProperties() override;

    bool CanCompareEditValue() override { return true; }
    bool UsesDisplayValue() override { return true; }
    // The argument is ignored: the value source is the text in both cases.
    TcxDataEditValueSource GetEditValueSource(bool) override { return evsText; }
    // This getter and the next three choose the helper classes that work with these properties.
    // The view data and the control downcast with static_cast, which checks nothing at run time,
    // so a derived class that overrides a getter must name a class derived from the label's own.
    TClass GetContainerClass() override;
    TcxContainerStyleClass GetStyleClass() override;
    TClass GetViewInfoClass() override;
    TClass GetEditViewDataClass() override;
    TcxEditSupportedOperations GetSupportedOperations() override;
    void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) override;
    String GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;

    // The offset of the depth copies: none while the effect is off.
    virtual TSize CalculateDepthDelta();
    // Both conditions are needed. Depth starts at 0, so choosing cxleExtrude on new properties
    // leaves the effect inactive until a depth such as 3 is set; a depth of 3 with cxleNormal is
    // inactive too.
    bool IsDepthEffectActive() const { return FLabelEffect != cxleNormal && FDepth != 0; }

    // ---- Properties
    Integer Angle() const { return FAngle; }
    // The angle is stored as given, without being reduced to one turn, so going from 0 to 360
    // counts as a change and notifies.
    void SetAngle(Integer Value) { WriteLabelSetting(FAngle, Value); }
    Word Depth() const { return FDepth; }
    void SetDepth(Word Value) { WriteLabelSetting(FDepth, Value); }
    // Created on first read.
    TBitmap* Glyph();
    // Tests for a glyph without making one. Calling Glyph() for the same test would create the
    // bitmap, and from then on this would answer true.
    bool HasGlyph() const { return FGlyph != nullptr; }
    // Nil frees the glyph, anything else is copied into it; notifies in every case.
    void SetGlyph(TBitmap* Value);
    TcxLabelEffect LabelEffect() const { return FLabelEffect; }
    void SetLabelEffect(TcxLabelEffect Value) { WriteLabelSetting(FLabelEffect, Value); }
    TcxLabelStyle LabelStyle() const { return FLabelStyle; }
    void SetLabelStyle(TcxLabelStyle Value) { WriteLabelSetting(FLabelStyle, Value); }
    // The properties keep ownership; callers must not delete the result or hold it longer than the
    // properties live.
    TcxLabelLineOptions* LineOptions() const { return FLineOptions.get(); }
    // Copies the settings into the existing options object instead of replacing it, so a pointer
    // obtained earlier from LineOptions() stays valid and the caller keeps its own object.
    void SetLineOptions(TcxLabelLineOptions* Value) { FLineOptions->Assign(Value); }
    TcxLabelOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TcxLabelOrientation Value) { WriteLabelSetting(FOrientation, Value); }
    Integer PenWidth() const { return FPenWidth; }
    void SetPenWidth(Integer Value) { WriteLabelSetting(FPenWidth, Value); }
    TColor ShadowedColor() const { return FShadowedColor; }
    void SetShadowedColor(TColor Value) { WriteLabelSetting(FShadowedColor, Value); }
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value) { WriteLabelSetting(FShowAccelChar, Value); }
    bool ShowEndEllipsis() const { return FShowEndEllipsis; }
    void SetShowEndEllipsis(bool Value) { WriteLabelSetting(FShowEndEllipsis, Value); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { WriteLabelSetting(FWordWrap, Value); }

protected:
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;

private:
    // The same pattern as in the line options, but ending in the Changed of the properties.
    // Setting several properties in a row gives one notification for each value that differs, so
    // three changes mean three notifications.
    template <typename T>
    void WriteLabelSetting(T& AField, T AValue) {
        if (AField == AValue) return;
        AField = AValue;
        Changed();
    }

    Integer FAngle = 0;
    Word FDepth = 0;
    // Null until a glyph is first read or assigned; HasGlyph relies on this to tell that there is
    // none.
    std::unique_ptr<TBitmap> FGlyph;
    TcxLabelEffect FLabelEffect = cxleNormal;
    TcxLabelStyle FLabelStyle = cxlsNormal;
    // SetLineOptions dereferences this without a test, so the object has to exist from
    // construction on and must not be reset while the properties live.
    std::unique_ptr<TcxLabelLineOptions> FLineOptions;
    TcxLabelOrientation FOrientation = cxoRightBottom;
    Integer FPenWidth = 1;
    TColor FShadowedColor = clGrayText;
    bool FShowAccelChar = true;
    bool FShowEndEllipsis = false;
    bool FWordWrap = false;
};

class TcxLabelProperties : public TcxCustomLabelProperties {
    QV_CLASS(TcxLabelProperties, TcxCustomLabelProperties)
    explicit TcxLabelProperties(TPersistent* AOwner) : TcxCustomLabelProperties(AOwner) {}
};

// ==== Style

// A label has no frame unless one is asked for, and does not track the mouse.
class TcxLabelEditStyle : public TcxEditStyle {
    QV_CLASS(TcxLabelEditStyle, TcxEditStyle)
    using TcxEditStyle::TcxEditStyle;

protected:
    TcxContainerBorderStyle FallbackBorderStyle() override;
    bool FallbackHotTrack() override { return false; }
};

// A free function rather than a class: the control's GetStyleClass returns it as a
// TcxContainerStyleClass, so its signature has to keep matching that type.
TcxContainerStyle* CreateLabelEditStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                        TcxContainerStateItem AState);

// ==== View info

class TcxCustomLabelViewInfo : public TcxCustomTextEditViewInfo {
    QV_CLASS(TcxCustomLabelViewInfo, TcxCustomTextEditViewInfo)
    TcxCustomLabelViewInfo();
    ~TcxCustomLabelViewInfo() override;

    void Offset(Integer DX, Integer DY) override;
    void Paint(TcxCanvas* ACanvas) override;
    virtual void DrawLabelBackground(TcxCanvas* ACanvas, TcxCanvas* ADestCanvas, const TRect& ATarget,
                                     const TRect& ABackgroundRect);
    virtual void DrawLabel(TcxCanvas* ACanvas);

    // Repeats the test of the properties on the view info's own copies of effect and depth. Keep
    // the two tests alike, or layout and painting could disagree on whether there are depth
    // copies.
    bool IsDepthEffectActive() const { return FLabelEffect != cxleNormal && FDepth != 0; }
    const TRect& LabelTextRect() const { return FLabelTextRect; }
    const TRect& LineRect() const { return FLineRect; }
    TdxOrientation LineOrientation() const { return FLineOrientation; }
    Integer LabelStyleOffset() const { return FLabelStyleOffset; }
    TSize DepthDeltaSize() const { return FDepthDeltaSize; }
    // Whether the last paint went through the off-screen buffer, and whether it must be redrawn.
    bool IsDrawBitmapDirty() const { return FIsDrawBitmapDirty; }

    TRect DrawTextOffsets;
    TRect FocusRect;
    bool HasGlyph = false;
    TPoint LeftTop;
    bool ShowAccelChar = true;

protected:
    // Gives the view data access to the private layout fields below, most of which have a public
    // getter but no setter.
    friend class TcxCustomLabelViewData;
    void WriteBackgroundColor(TColor Value) override;

private:
    // Renders the label onto C: background into B, text in R, line in L.
    void Render(TcxCanvas* C, TcxCanvas* ADestCanvas, const TRect& ATarget, const TRect& B, const TRect& R,
                const TRect& L);
    void PutText(TcxCanvas* C, const TPoint& Q, const TRect& R, Integer A);
    void DrawGlyphStep(TcxCanvas* C, const TPoint& Q, const TRect& R, Integer A, bool ATrueType, bool AOutline);
    TPoint TextOrigin(TcxCanvas* C, const TRect& R, Integer A);

    std::unique_ptr<TcxEditAlignment> FAlignment;
    Integer FAngle = 0;
    Word FDepth = 0;
    TSize FDepthDeltaSize{0, 0};
    std::unique_ptr<TcxBitmap> FDrawBitmap;
    // A plain pointer, unlike the owned buffer in FDrawBitmap. SetGlyph with nil frees the bitmap
    // held by the properties, so an address taken from there has to be fetched again after such a
    // change.
    TBitmap* FGlyph = nullptr;
    TcxLabelEffect FLabelEffect = cxleNormal;
    TcxLabelStyle FLabelStyle = cxlsNormal;
    Integer FLabelStyleOffset = 0;
    TRect FLabelTextRect;
    TColor FLineInnerColor = clDefault;
    TdxOrientation FLineOrientation = orHorizontal;
    TColor FLineOuterColor = clDefault;
    TRect FLineRect;
    TcxLabelOrientation FOrientation = cxoRightBottom;
    Integer FPenWidth = 1;
    TColor FShadowedColor = clGrayText;
    bool FWordWrap = false;
    // Starts at the largest integer in both coordinates, far outside ordinary positions, so the
    // initial state cannot be confused with a real offset such as 0, 0.
    TPoint FInplaceOffset{cxMaxInt, cxMaxInt};
    // Starts true because FDrawBitmap is still empty and holds no picture that could be reused.
    bool FIsDrawBitmapDirty = true;
    TPoint FWindowOrg;
};

// ==== View data

class TcxCustomLabelViewData : public TcxCustomEditViewData {
    QV_CLASS(TcxCustomLabelViewData, TcxCustomEditViewData)
    explicit TcxCustomLabelViewData(TcxCustomEditProperties* AProperties) : TcxCustomEditViewData(AProperties) {}

    void Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                   TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
    Variant EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) override;
    TSize GetEditContentSize(TcxCanvas* ACanvas, const Variant& AEditValue,
                             const TcxEditSizeProperties& AEditSizeProperties) override;

    virtual Integer GetLabelStyleOffset(TcxCanvas* ACanvas);
    // ATextRect and ALineRect are non-const references, so the text rectangle can be adjusted
    // while the line is being placed; AClientRect is input only. Pass separate variables for the
    // two results.
    virtual void CalculateLineRect(TRect& ATextRect, const TRect& AClientRect, TRect& ALineRect,
                                   TdxOrientation AOrientation, Integer AHeight, bool AVisible,
                                   TcxLabelLineAlignment AAlignment);
    virtual void CalculateTextRect(TcxCanvas* ACanvas, const TRect& AClientRect, TRect& ATextRect, Integer AAngle,
                                   const String& AText);
    virtual TSize MeasureText(TcxCanvas* ACanvas, const TRect& ARect, bool ASecondPass, const String& AText);
    virtual Integer GetTextFlags();
    virtual Integer GetLineHeight();
    virtual bool IsLineVisible(Integer AAngle);

    // Hides the base accessor to give the label's type. The cast is unchecked, so this view data
    // may only be created for label properties, although its constructor accepts any edit
    // properties.
    TcxCustomLabelProperties* Properties() const {
        return static_cast<TcxCustomLabelProperties*>(TcxCustomEditViewData::Properties());
    }
    // Fetched through the properties on each call and not cached, so it reflects the current
    // settings.
    TcxLabelLineOptions* LineOptions() const { return Properties()->LineOptions(); }

protected:
    TcxEditPaintOptions GetPaintOptions() override;
    void ConvertEditValueToText(const Variant& AEditValue, String& AText) override;

private:
    // The style's visible font put on the canvas, turned by the angle; answers the effective angle.
    Integer PrepareFont(TcxCanvas* ACanvas, TFont* AFont);
};

// ==== Control

class TcxCustomLabel : public TcxCustomEdit {
    QV_CLASS(TcxCustomLabel, TcxCustomEdit)
    explicit TcxCustomLabel(TComponent* AOwner);
    TcxCustomLabel(TComponent* AOwner, bool AIsInplace);
    ~TcxCustomLabel() override;

    // The casts in the two accessors below rest on this answer. An override has to return a class
    // derived from TcxCustomLabelProperties.
    TClass GetPropertiesClass() override { return TcxCustomLabelProperties::StaticClass(); }
    TcxCustomLabelProperties* ActiveProperties() {
        return static_cast<TcxCustomLabelProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomLabelProperties* Properties() const {
        return static_cast<TcxCustomLabelProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomLabelProperties* Value) { TcxCustomEdit::SetProperties(Value); }
    TcxCustomLabelViewInfo* ViewInfo() const { return static_cast<TcxCustomLabelViewInfo*>(TcxCustomEdit::ViewInfo()); }

    // The caption has no storage of its own: it reads and writes the editor's text, so there is no
    // second copy to keep in step.
    String Caption() { return GetText(); }
    void SetCaption(const String& Value) { SetText(Value); }
    TWinControl* FocusControl() const { return FFocusControl; }
    // The label itself and an unchanged value are ignored.
    void SetFocusControl(TWinControl* Value);

    // A standalone label does not take the focus itself; one used in place inside a container can.
    bool CanFocus() override { return IsInplace(); }
    TcxContainerStyleClass GetStyleClass() override { return CreateLabelEditStyle; }
    bool HasTextBaseLine() override;
    Integer GetTextBaseLine() override;

protected:
    void InitializeEdit() override;
    void StoreEditValue(const Variant& AValue) override;
    void SetInnerEditValue(const Variant& AValue) override;
    void TextChanged() override;
    void HandleAutoSizeChanged() override;
    void PropertiesChanged(TObject* Sender) override;
    bool IsHeightFollowingWidth() override;
    bool IsWidthFollowingContent() override { return true; }
    bool UsesAnchorX() override;
    bool UsesAnchorY() override;
    // Two states are told apart, 0 for enabled and 1 for disabled; focus and mouse position play
    // no part.
    Integer GetSkinEditorState() override { return Enabled() ? 0 : 1; }
    bool DefaultParentColor() override { return true; }
    bool CanFadeEditor() override { return false; }
    bool CanFocusOnClick() override;
    void WndProc(TMessage& Message) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Not owned. The control it points to can be destroyed before the label; Notification is the
    // VCL hook that reports such removals, so the pointer depends on it to avoid dangling.
    TWinControl* FFocusControl = nullptr;
    bool FLockCaption = false;
};

// Adds no state, and narrows the properties type to TcxLabelProperties. The accessors hide the
// non-virtual ones of the base class: called through a TcxCustomLabel pointer, they give the same
// object under its wider type.
class TcxLabel : public TcxCustomLabel {
    QV_CLASS(TcxLabel, TcxCustomLabel)
    explicit TcxLabel(TComponent* AOwner);
    TcxLabel(TComponent* AOwner, bool AIsInplace);

    // Has to stay in step with the casts below, which assume that the properties were created from
    // this class.
    TClass GetPropertiesClass() override { return TcxLabelProperties::StaticClass(); }
    TcxLabelProperties* ActiveProperties() {
        return static_cast<TcxLabelProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxLabelProperties* Properties() const { return static_cast<TcxLabelProperties*>(TcxCustomEdit::Properties()); }
    void SetProperties(TcxLabelProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the label with the editor registry and its filter helper; counted.
void cxLabelInitialization();
// Balance each call with one earlier cxLabelInitialization. Since the calls are counted, two
// initializations followed by one finalization leave one still outstanding.
void cxLabelFinalization();
