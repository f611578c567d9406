#pragma once
// The container of the edit framework: the four state styles a container paints with (normal,
// focused, disabled, hot), the style controller many containers share, and the container
// control itself, a library control that hosts one inner window and draws its border,
// background, shadow and transparent margin from the style of its current state.

#include "controls/core/cxClasses.h"
#include "controls/core/cxGraphics.h"
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "controls/lookandfeel/cxScrollBar.h"
#include "platform/win/Hooks.h"
#include "platform/win/ScrollInfo.h"

#include <array>
#include <memory>
#include <vector>

class TcxContainer;
class TcxContainerStyle;
class TcxCustomPopupWindow;
class TcxStyleController;
struct TcxPopupWindowHooks;

// ==== Style values and states

// 0..31; the container style defines 0..9, descendants number theirs from 10.
enum TcxContainerStyleValue : Integer {
    svBorderColor, svBorderStyle, svColor, svEdges, svFont, svHotTrack, svShadow, svTextColor, svTextStyle,
    svTransparentBorder
};
using TcxContainerStyleValues = TSet<TcxContainerStyleValue, 32>;

enum TcxContainerStateItem { csNormal, csActive, csDisabled, csHotTrack };
using TcxContainerState = TSet<TcxContainerStateItem, 8>;

struct TcxContainerStyleData {
    TColor Color = clWindow;
    TFont* Font = nullptr;
    TColor FontColor = clWindowText;
};

// A style "class": makes a style of the class (TcxContainerStyle or a descendant).
using TcxContainerStyleClass = TcxContainerStyle* (*)(TPersistent* AOwner, bool ADirectAccessMode,
                                                      TcxContainerStyle* AParentStyle, TcxContainerStateItem AState);

// ==== One state style

class TcxContainerStyle : public TcxInterfacedPersistent {
    QV_CLASS(TcxContainerStyle, TcxInterfacedPersistent)
    // AParentStyle is kept only for the three non-normal states.
    TcxContainerStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle = nullptr,
                      TcxContainerStateItem AState = csNormal);
    ~TcxContainerStyle() override;

    void Assign(TPersistent* Source) override;
    void BeginUpdate();
    void EndUpdate();
    bool GetStyleValue(const String& APropertyName, TcxContainerStyleValue& StyleValue);
    virtual Integer GetStyleValueCount();
    virtual bool GetStyleValueName(TcxContainerStyleValue AStyleValue, String& StyleValueName);
    TFont* GetVisibleFont();
    virtual bool HasBorder();
    virtual bool IsValueAssigned(TcxContainerStyleValue AValue);
    bool IsExtendedStylePropertyPublished(const String& APropertyName);
    virtual void RestoreDefaults();

    // ---- Published values
    TcxContainerStyleValues AssignedValues();
    void SetAssignedValues(TcxContainerStyleValues Value);
    TColor BorderColor();
    void SetBorderColor(TColor Value);
    TcxContainerBorderStyle BorderStyle();
    void SetBorderStyle(TcxContainerBorderStyle Value);
    TColor Color() { return ReadColor(); }
    void SetColor(TColor Value);
    TcxBorders Edges();
    void SetEdges(TcxBorders Value);
    TFont* Font();
    void SetFont(TFont* Value);
    bool HotTrack();
    void SetHotTrack(bool Value);
    TcxLookAndFeel* LookAndFeel();
    void SetLookAndFeel(TcxLookAndFeel* Value);
    bool Shadow();
    void SetShadow(bool Value);
    // Nil while the standard controller is attached.
    TcxStyleController* StyleController() { return ReadStyleController(); }
    void SetStyleController(TcxStyleController* Value);
    TColor TextColor() { return ReadTextColor(); }
    void SetTextColor(TColor Value);
    TFontStyles TextStyle() { return ReadTextStyle(); }
    void SetTextStyle(TFontStyles Value);
    bool TransparentBorder();
    void SetTransparentBorder(bool Value);

    // ---- Public read-only
    TcxStyleController* ActiveStyleController();
    TcxContainerStyle* BaseStyle() { return IsBaseStyle() ? this : FParentStyle; }
    TcxContainer* Container();
    bool DirectAccessMode() const { return FDirectAccessMode; }
    TcxContainerStateItem State() const { return FState; }
    bool IsBaseStyle() const { return FParentStyle == nullptr; }
    TcxContainerStyle* ParentStyle() const { return FParentStyle; }
    const TNotifyEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }
    // The colour the container control itself takes.
    virtual TColor ContainerColor();

    // Painting code without a control fills these in direct-access mode.
    TcxContainerStyleData StyleData;

    // Copies the controller chain's font, or the default font, unless Font is assigned.
    void RefreshFont();
    // The container takes back a bit its own write set, without touching the value.
    void ExcludeOwnAssignedValue(TcxContainerStyleValue AValue) { FAssignedValues.Exclude(AValue); }
    bool HasOwnAssignedValue(TcxContainerStyleValue AValue) const { return FAssignedValues.Contains(AValue); }

    // ---- Called by the controller
    virtual void HandleControllerChanged(TcxStyleController* AController);
    virtual void HandleControllerFreed(TcxStyleController* AController);

protected:
    void DefineProperties(TFiler* Filer) override;
    virtual void SignalChanged();
    virtual TColor FallbackBorderColor();
    virtual TcxContainerBorderStyle FallbackBorderStyle();
    virtual TColor FallbackColor();
    virtual TcxBorders FallbackEdges() { return {bLeft, bTop, bRight, bBottom}; }
    virtual bool FallbackHotTrack() { return true; }
    virtual bool FallbackShadow() { return false; }
    virtual TColor FallbackTextColor();
    virtual TFontStyles FallbackTextStyle();
    virtual bool FallbackTransparentBorder() { return true; }
    virtual void HandleFontChange(TObject* Sender);
    virtual TColor ReadColor();
    virtual TcxStyleController* StandardStyleController();
    virtual TColor ReadTextColor();
    virtual TFontStyles ReadTextStyle();
    virtual TcxContainerStyleValues HiddenExtendedStyleValues();
    TcxStyleController* ReadStyleController();
    bool IsDestroying() const { return FIsDestroying; }
    void IncludeOwnAssignedValue(TcxContainerStyleValue AValue) { FAssignedValues.Include(AValue); }
    // The same-state style of the active controller, nil without one.
    TcxContainerStyle* ControllerStyle();
    // The published value's storage rule in form descriptions.
    bool IsValueStored(TcxContainerStyleValue AValue);
    // The style's container decides, when it has one; the caller's name is the property's.
    bool IsPropertyStored(const String& AName, TcxContainerStyleValue AValue);

private:
    friend class TcxContainerStyles;
    friend struct TcxContainerStylePublishing;
    bool FindAssignedBorderColor(TColor& AValue);
    bool FindAssignedBorderStyle(TcxContainerBorderStyle& AValue);
    bool FindAssignedColor(TColor& AValue);
    bool FindAssignedEdges(TcxBorders& AValue);
    bool FindAssignedFont(TFont*& AValue);
    bool FindAssignedHotTrack(bool& AValue);
    bool FindAssignedShadow(bool& AValue);
    bool FindAssignedTextColor(TColor& AValue);
    bool FindAssignedTextStyle(TFontStyles& AValue);
    bool FindAssignedTransparentBorder(bool& AValue);
    bool FindAssigned(TcxContainerStyleValue AValue);
    bool LeadsToSelf(TcxStyleController* AController);
    void ResetOwnFont();
    void ContainerParentColorDefaults();
    template <typename T>
    void WriteOwn(T& AField, const T& AValue, TcxContainerStyleValue ABit);

    TColor FBorderColor = clWindowFrame;
    TcxContainerBorderStyle FBorderStyle = cbs3D;
    TcxBorders FEdges{bLeft, bTop, bRight, bBottom};
    bool FHotTrack = true;
    bool FShadow = false;
    bool FTransparentBorder = true;
    bool FDirectAccessMode;
    Integer FFontAssignedValueLockCount = 0;
    bool FIsDestroying = false;
    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
    bool FModified = false;
    TPersistent* FOwner;
    TcxContainerStyle* FParentStyle = nullptr;
    TcxContainerStateItem FState;
    TFontStyles FTextStyle;
    Integer FUpdateCount = 0;
    std::unique_ptr<TFont> FVisibleFont;
    TNotifyEvent FOnChanged;
    TcxContainerStyleValues FAssignedValues;
    TcxStyleController* FStyleController = nullptr;
    std::unique_ptr<TFont> FOwnFont;
};

// ==== The four state styles

class TcxContainerStyles : public TObject {
    QV_CLASS(TcxContainerStyles, TObject)
    TcxContainerStyles(TPersistent* AOwner, TcxContainerStyleClass AStyleClass);
    ~TcxContainerStyles() override;

    void RestoreDefaults();
    TcxContainerStyle* Items(TcxContainerStateItem AState) const { return FStyles[AState]; }
    TcxContainerStyle* Style() const { return FStyles[csNormal]; }
    void SetStyle(TcxContainerStyle* Value) { FStyles[csNormal]->Assign(Value); }
    TcxContainerStyle* StyleDisabled() const { return FStyles[csDisabled]; }
    void SetStyleDisabled(TcxContainerStyle* Value) { FStyles[csDisabled]->Assign(Value); }
    TcxContainerStyle* StyleFocused() const { return FStyles[csActive]; }
    void SetStyleFocused(TcxContainerStyle* Value) { FStyles[csActive]->Assign(Value); }
    TcxContainerStyle* StyleHot() const { return FStyles[csHotTrack]; }
    void SetStyleHot(TcxContainerStyle* Value) { FStyles[csHotTrack]->Assign(Value); }
    void SetOnChanged(const TNotifyEvent& Value);

private:
    std::array<TcxContainerStyle*, 4> FStyles{};
};

// The class of TcxContainerStyle itself.
TcxContainerStyle* CreateContainerStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                        TcxContainerStateItem AState);

// ==== Style controller

class TcxStyleController : public TcxScalableComponent {
    QV_CLASS(TcxStyleController, TcxScalableComponent)
    explicit TcxStyleController(TComponent* AOwner);
    ~TcxStyleController() override;

    void Loaded() override;
    void RestoreStyles();
    void RescaleFonts(Integer M, Integer D);

    TcxContainerStyles* Styles() const { return FStyles.get(); }
    TcxContainerStyle* Style() const { return FStyles->Style(); }
    void SetStyle(TcxContainerStyle* Value) { FStyles->SetStyle(Value); }
    TcxContainerStyle* StyleDisabled() const { return FStyles->StyleDisabled(); }
    void SetStyleDisabled(TcxContainerStyle* Value) { FStyles->SetStyleDisabled(Value); }
    TcxContainerStyle* StyleFocused() const { return FStyles->StyleFocused(); }
    void SetStyleFocused(TcxContainerStyle* Value) { FStyles->SetStyleFocused(Value); }
    TcxContainerStyle* StyleHot() const { return FStyles->StyleHot(); }
    void SetStyleHot(TcxContainerStyle* Value) { FStyles->SetStyleHot(Value); }
    // The controller this controller follows; writing does nothing.
    TcxStyleController* FakeStyleController() const { return FStyles->Style()->StyleController(); }
    void SetFakeStyleController(TcxStyleController*) {}
    bool IsDestruction() const { return FIsDestruction; }
    Integer ListenerCount() const { return static_cast<Integer>(FListeners.size()); }
    const TNotifyEvent& OnStyleChanged() const { return FOnStyleChanged; }
    void SetOnStyleChanged(TNotifyEvent Value) { FOnStyleChanged = std::move(Value); }

    virtual void AddStyleListener(TcxContainerStyle* AStyle);
    virtual void RemoveStyleListener(TcxContainerStyle* AStyle);

protected:
    void ChangeScale(Integer M, Integer D) override { RescaleFonts(M, D); }
    virtual TcxContainerStyleClass GetStyleClass();
    void NotifyStyleChanged();
    // Descendants with a style class of their own create their set through this.
    void CreateStyles();

private:
    bool FIsDestruction = false;
    std::vector<TcxContainerStyle*> FListeners;
    TNotifyEvent FOnStyleChanged;
    std::unique_ptr<TcxContainerStyles> FStyles;
};

// Answers the standard controller of the editors, nil until one is installed.
using TcxStandardStyleControllerFunc = TcxStyleController* (*)();
void SetStandardStyleControllerFunc(TcxStandardStyleControllerFunc AFunc);

// ==== Container view info

enum TcxContainerHotState { chsNoHotTrack, chsNormal, chsSelected };
enum TcxMouseButton { cxmbNone, cxmbLeft, cxmbRight, cxmbMiddle };
TcxMouseButton cxMouseButtonOf(TMouseButton AButton);

struct TcxContainerActiveStyleData {
    TcxContainerState ContainerState;
    TcxContainerStyle* ActiveStyle = nullptr;
};

struct TcxContainerInnerControlBounds {
    bool IsEmpty = true;
    TRect Rect;
};

struct TcxContainerSizeGripData {
    TRect Bounds;
    bool Visible = false;
};

// The private messages a container sends itself.
constexpr UINT CM_CONTAINERREFRESH = 0x807F;
constexpr UINT CM_CONTAINERSCROLLBARS = 0x8080;

class TcxContainerViewInfo : public TObject {
    QV_CLASS(TcxContainerViewInfo, TObject)
    TcxContainerViewInfo() = default;

    virtual void Assign(TObject* Source);
    // A new, empty region; the caller owns it.
    virtual TcxRegion* GetUpdateRegion(TcxContainerViewInfo* AViewInfo);
    virtual void Offset(Integer DX, Integer DY);
    virtual void Paint(TcxCanvas* ACanvas);
    virtual void UpdateStyle(TcxContainerStyle* AStyle);

    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value) { WriteBackgroundColor(Value); }

    TColor BorderColor = clWindowFrame;
    TRect BorderRect;
    TcxContainerBorderStyle BorderStyle = cxLookAndFeelPainters::cbsNone;
    Integer BorderWidth = 0;
    TRect Bounds;
    TRect ClientRect;
    TcxContainerState ContainerState{csNormal};
    TcxBorders Edges;
    TcxContainerHotState HotState = chsNoHotTrack;
    Integer NativePart = 0;
    Integer NativeState = 0;
    bool NativeStyle = false;
    TObject* Owner = nullptr;
    TcxCustomLookAndFeelPainter* Painter = nullptr;
    bool Shadow = false;
    TdxThemedObjectType ThemedObjectType = totEdit;
    bool UseSkins = false;

protected:
    virtual void DrawBorder(TcxCanvas* ACanvas, TRect R);
    virtual TcxContainerBorderStyle GetContainerBorderStyle() { return BorderStyle; }
    virtual void PaintContent(TcxCanvas* ACanvas);
    virtual void WriteBackgroundColor(TColor Value) { FBackgroundColor = Value; }

private:
    void PaintNativeContent(TcxCanvas* ACanvas);
    TColor FBackgroundColor = clWindow;
};

// ==== Container control

// Implemented by an inner control so that code holding only it reaches its container.
class IcxContainerInnerControl : public virtual IInterface {
    QV_INTERFACE(IcxContainerInnerControl, "{1B111318-D9C9-4C35-9EFF-5D95793C0106}")
public:
    virtual TWinControl* GetControl() = 0;
    virtual TcxContainer* GetControlContainer() = 0;
};

class IcxContainerActiveControl : public virtual IInterface {
    QV_INTERFACE(IcxContainerActiveControl, "{A4A77F28-1D03-425B-9A83-0B853B5D8DEF}")
public:
    virtual TWinControl* GetActiveControl() = 0;
};

class TcxContainer : public TcxControl, public IcxMouseTrackingCaller, public IcxContainerActiveControl {
    QV_CLASS(TcxContainer, TcxControl)
    explicit TcxContainer(TComponent* AOwner);
    ~TcxContainer() override;

    bool Focused() override;
    void SetFocus() override;
    // The inner control is no tab stop of its own: it stands in the container's place only
    // while it is the form's active control, so that Tab and Shift+Tab move on from it.
    void GetTabOrderList(std::vector<TWinControl*>& List) override;
    // The inner control's drag images when there is one, else the control's own.
    TDragImageList* GetDragImages() override;
    // Stores the drag kind on the container and on the inner control.
    virtual void WriteDragKind(TDragKind Value);
    void Invalidate() override;
    void Update() override;
    bool InnerControlDefaultHandler(TMessage& Message);
    bool IsStylePropertyPublished(const String& APropertyName, bool AExtendedStyle);
    void LockAlignControls(bool ALock);
    void LockPopupMenu(bool ALock);
    bool HasInnerControl() const { return FInnerControl != nullptr; }
    bool HasInnerControlHandle() const { return FInnerControl && FInnerControl->HandleAllocated(); }
    void RestoreStyles() { FStyles->RestoreDefaults(); }
    void ShortRefreshContainer(bool AIsMouseEvent);
    void RefreshContainer(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift);
    void TranslationChanged() override;
    void UpdateScrollBarsParameters();
    void HandleRescale(Integer M, Integer D);

    // ---- Properties
    TWinControl* ActiveControl() { return FInnerControl ? FInnerControl : this; }
    TWinControl* InnerControl() const { return FInnerControl; }
    void SetInnerControl(TWinControl* Value) { WriteInnerControl(Value); }
    bool InnerControlMouseDown() const { return FInnerControlMouseDown; }
    void SetInnerControlMouseDown(bool Value) { FInnerControlMouseDown = Value; }
    TRect VisibleBounds() { return GetVisibleBounds(); }
    TcxStyleController* FakeStyleController() { return FStyles->Style()->StyleController(); }
    void SetFakeStyleController(TcxStyleController*) {}
    TcxContainerViewInfo* ViewInfo() const { return FViewInfo.get(); }
    bool IsViewInfoCalculated() const { return FIsViewInfoCalculated; }
    TcxContainerStyles* ContainerStyles() const { return FStyles.get(); }
    TcxContainerStyle* Style() const { return FStyles->Style(); }
    void SetStyle(TcxContainerStyle* Value) { FStyles->SetStyle(Value); }
    TcxContainerStyle* StyleDisabled() const { return FStyles->StyleDisabled(); }
    void SetStyleDisabled(TcxContainerStyle* Value) { FStyles->SetStyleDisabled(Value); }
    TcxContainerStyle* StyleFocused() const { return FStyles->StyleFocused(); }
    void SetStyleFocused(TcxContainerStyle* Value) { FStyles->SetStyleFocused(Value); }
    TcxContainerStyle* StyleHot() const { return FStyles->StyleHot(); }
    void SetStyleHot(TcxContainerStyle* Value) { FStyles->SetStyleHot(Value); }

    // ---- Queried by the styles
    virtual bool DefaultParentColor() { return false; }
    virtual bool IsInplace() { return false; }
    virtual TcxContainerStyle* GetActiveStyle();
    virtual TRect GetVisibleBounds();
    virtual TRect GetBorderExtent();
    virtual TcxRegion* GetWindowRegion();
    virtual TRect GetShadowBounds();

    // Fills a rectangle of the inner control's window (window coordinates) in the painter's
    // size-grip area colour.
    void PaintSizeGripArea(const TRect& R);
    const TcxContainerSizeGripData& SizeGripData() const { return FSizeGripData; }

    // IcxMouseTrackingCaller
    void MouseLeftArea() override { HandleMouseTrackingLeave(); }
    // IcxContainerActiveControl
    TWinControl* GetActiveControl() override { return ActiveControl(); }

protected:
    virtual bool UsesInnerScrollBars() { return HasInnerControl(); }
    virtual void SyncScrollBar(IcxControlScrollBar* AScrollBar);
    virtual bool IsSystemScrollBarVisible(const SCROLLBARINFO& AInfo);
    // The client rectangle of a system bar's screen rectangle; empty when it lies before the
    // client origin or is larger than the container.
    virtual TRect ScrollBarRectToClient(const TRect& AScreenRect);
    virtual bool CanEnableScrollBar(IcxControlScrollBar* AScrollBar, const SCROLLBARINFO& AInfo);
    virtual bool GetSystemScrollBarInfo(SCROLLBARINFO& AInfo, TScrollBarKind AKind);
    virtual void SetScrollBarVisible(IcxControlScrollBar* AScrollBar, bool AVisible);
    // The corner between the two library bars in the inner control's window coordinates.
    TRect GetInnerControlSizeGripRect();
    // The container itself needs no library scroll bars; descendants that do answer True.
    bool UsesScrollBars() override { return false; }
    void UpdateScrollBars() override;
    // A click on the library bars leaves the focus where it is.
    bool CanFocusOnScrollBarClick(TControl*) override { return false; }
    virtual void ApplyStyleToInnerControl();
    virtual void CalculateViewInfo(const TPoint& P, bool AIsHotTracking);
    virtual bool HandlesTabKey() { return true; }
    virtual bool HasTransparentBorder();
    virtual bool CanRefresh();
    virtual bool CanShowPopupMenuAt(const TPoint&) { return true; }
    virtual void ApplyContainerStyle(TObject* AStyle);
    virtual void DataChange() {}
    virtual void RefreshView() { ShortRefreshContainer(false); }
    virtual bool DoInnerControlDefaultHandler(TMessage&) { return false; }
    virtual void ProcessViewInfoChanges() {}
    virtual bool RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift);
    virtual void HandleMouseTrackingLeave();
    virtual TColor GetBackgroundColor();
    virtual TColor GetBorderColor();
    virtual TColor GetSkinBorderColor(bool AHighlighted);
    virtual void GetSkinColors(TColor& ABackgroundColor, TColor& ATextColor);
    virtual Integer GetSkinEditorState();
    virtual void GetInnerControlBounds(const TRect& R, TControl* AControl, TcxContainerInnerControlBounds& ABounds);
    virtual TRect GetShadowBoundsExtent() { return TRect{}; }
    virtual TcxContainerStyleClass GetStyleClass() { return CreateContainerStyle; }
    virtual TRect GetExtraRegionBounds() { return TRect{}; }
    virtual bool HasShadow();
    virtual TcxContainerStyle* GetStyleForState(TcxContainerState AState);
    virtual TcxContainerStyleValues GetNotPublishedStyleValues() { return {}; }
    virtual bool OwnsInnerHandle() { return false; }
    virtual bool IsAlreadyFocused() { return Focused(); }
    virtual bool IgnoresInnerControl() { return false; }
    virtual bool AreVisualStylesUsed();
    virtual bool IsReadOnlyState() { return false; }
    virtual void SetInnerControlBoundsToClient();
    virtual void ClipToWindowRegion(TcxCanvas* ACanvas);
    virtual void UpdateData() {}
    virtual void UpdateWindowRegion();
    virtual TdxThemedObjectType GetThemedObjectType() { return totEdit; }
    virtual Integer GetNativePart();
    virtual Integer GetNativeState();
    virtual void FocusInnerControl();
    virtual void ClearSavedChildControlRegions() { FInnerControlBounds.IsEmpty = true; }
    virtual bool HasPopupWindow() { return false; }
    virtual void InnerControlMenuHandler(TMessage& Message);
    virtual void SetScrollBarsParameters(bool AIsScrolling);
    virtual void WriteInnerControl(TWinControl* Value);

    // The creation-time choice of ParentColor. A constructor sees only its own class's
    // DefaultParentColor, so a descendant that answers True calls this again in its own.
    void InitParentColor();
    // A descendant with a style or view info class of its own installs them from its
    // constructor: the container's constructor sees only its own class's.
    void RecreateStyles();
    void ReplaceViewInfo(TcxContainerViewInfo* AViewInfo);
    TColor GetContainerVisibleFontColor();
    TFont* GetContainerVisibleFont();
    void AlignInnerControl();
    void ProcessEvents();

    // ---- Base-control overrides
    TcxLookAndFeel* ReadContainerLookAndFeel() override { return FStyles->Style()->LookAndFeel(); }
    TcxCustomLookAndFeelPainter* ReadPainter() override { return ReadContainerLookAndFeel()->Painter(); }
    TRect ReadClientBounds() override { return FViewInfo->ClientRect; }
    void AdjustClientRect(TRect& Rect) override { Rect = FViewInfo->ClientRect; }
    bool CanFocusOnClick() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void GetChildren(TGetChildProc Proc, TComponent* Root) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandle(const TCreateParams& Params) override;
    void CreateWnd() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DoMouseEnter(TControl* AControl) override;
    void DoMouseLeave(TControl* AControl) override;
    void Paint() override;
    void FocusChanged() override;
    void CursorChanged() override;
    void CMColorChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMParentColorChanged(TMessage& Message) override;
    void CMParentFontChanged(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void WMSetCursor(TMessage& Message) override;
    void WMSetFocus(TMessage& Message) override;
    void WMKillFocus(TMessage& Message) override;
    void WMWindowPosChanged(TMessage& Message) override;

    bool IsCreating() const { return FIsCreating; }
    bool InternalSetting() const { return FInternalSetting; }

private:
    friend struct TcxPopupWindowHooks;
    friend class TcxCustomInnerListBox;
    void HandleWndProc(TMessage& Message);
    bool ForwardKeyToInnerControl(TMessage& Message);
    void InvalidateBorderStrips();
    void UpdateState(const TPoint& P, bool AIsHotTracking);
    void UpdateSizeGrip();
    template <typename F>
    void SettingInternally(F AStep);

    TcxContainerActiveStyleData FActiveStyleData;
    bool FHasChanges = false;
    TWinControl* FInnerControl = nullptr;
    TcxContainerInnerControlBounds FInnerControlBounds;
    bool FInnerControlMouseDown = false;
    bool FIsViewInfoCalculated = false;
    Integer FLockAlignControlsCount = 0;
    Integer FPopupMenuLockCount = 0;
    Integer FProcessEventsLockCount = 0;
    Integer FRefreshLockCount = 0;
    bool FScrollBarsCalculating = false;
    TcxContainerSizeGripData FSizeGripData;
    bool FInternalSetting = false;
    bool FIsCreating = false;
    std::unique_ptr<TcxContainerStyles> FStyles;
    std::unique_ptr<TcxContainerViewInfo> FViewInfo;
};

// ==== Inner list box

// The host list box made to live inside a container: no border of its own, its input handed
// to the container, type-ahead over its items, and the library's scroll bars laid over its
// system ones (as siblings in the container) with the size grip painted in their corner.
class TcxCustomInnerListBox : public TListBox, public IcxContainerInnerControl {
    QV_CLASS(TcxCustomInnerListBox, TListBox)
    explicit TcxCustomInnerListBox(TComponent* AOwner);
    ~TcxCustomInnerListBox() override;

    void DefaultHandler(TMessage& Message) override;
    // Whether any corner of the item lies inside the list box.
    bool ItemVisible(Integer Index);
    virtual void SetExternalScrollBarsParameters();

    TcxCanvas* cxCanvas() const { return FCanvas.get(); }
    // Nil once freed elsewhere.
    TcxScrollBar* HScrollBar() const { return FHScrollBar; }
    TcxScrollBar* VScrollBar() const { return FVScrollBar; }
    TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
    void SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
    TcxContainer* Container() const { return FContainer; }
    void SetContainer(TcxContainer* Value) { FContainer = Value; }
    const String& AutoCompleteFilter() const { return FAutoCompleteFilter; }
    // The corner between the library bars in the list box's window coordinates; empty while
    // it has none.
    TRect SizeGripRect();

    // IcxContainerInnerControl
    TWinControl* GetControl() override { return this; }
    TcxContainer* GetControlContainer() override { return FContainer; }

protected:
    virtual void ProcessAutoCompleteKey(Char& Key);
    virtual void HandleLookAndFeelChanged();
    virtual bool DrawsFocusRect() { return !OnDrawItem(); }

    // A drag over the list box is the container's, at the point in the container's terms.
    void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
    void DragDrop(TObject* Source, Integer X, Integer Y) override;
    void Click() override;
    void DblClick() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseLeave() override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void WndProc(TMessage& Message) override;
    void DestroyWnd() override;
    void CNDrawItem(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TColor FPrevBrushColor = clDefault;
    TColor FPrevFontColor = clDefault;
    TcxContainer* FContainer = nullptr;

private:
    TcxScrollBar* CreateLibraryScrollBar(TScrollBarKind AKind);
    void PlaceLibraryScrollBar(TcxScrollBar* ABar, LONG AObject, int ASystemBar);
    void HScrollBarScroll(TObject* Sender, WORD ScrollCode, Integer& ScrollPos);
    void VScrollBarScroll(TObject* Sender, WORD ScrollCode, Integer& ScrollPos);
    void PassScrollToListBox(UINT AMessage, WORD ScrollCode, Integer ScrollPos, TcxScrollBar* ABar);
    bool HandleLeftButtonDown(TMessage& Message);
    void ForwardMouse(TPoint P, const std::function<void(TPoint)>& AHandler);
    void PaintSizeGrip();
    bool BothScrollBarsVisible() const;

    String FAutoCompleteFilter;
    std::unique_ptr<TcxCanvas> FCanvas;
    TcxScrollBar* FHScrollBar = nullptr;
    bool FIsRedrawLocked = false;
    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
    Cardinal FPrevKeyPressTime = 0;
    bool FScrollBarsCalculating = false;
    Integer FScrollBarsLockCount = 0;
    TcxScrollBar* FVScrollBar = nullptr;
};

// ==== Shared routines

// ContainerBorderWidth: the painter's width of a container border style.
Integer ContainerBorderWidth(TcxContainerBorderStyle ABorderStyle);
void FillRectAroundRect(TcxCanvas* ACanvas, const TRect& R, const TRect& AInnerRect, TColor AColor);
TRect ShrinkRectByBorders(const TRect& R, Integer ABorderWidth, TcxBorders AEdges);
// Nil unless AShadow and not ANativeBorder; the caller owns the region.
TcxRegion* CreateShadowRegion(const TRect& ABounds, const TRect& AExtent, const TRect& ACutOut, bool AShadow,
                              bool ANativeBorder);
// Takes ARegion (nil removes a region); sets it only when it differs from the window's.
void ApplyWindowRegion(HWND AWindow, TcxRegion* ARegion);
void ApplyShadowRegion(HWND AWindow, const TRect& ABounds, const TRect& AExtent, const TRect& ACutOut, bool AShadow,
                       bool ANativeBorder);
void PaintContainerShadow(TcxCanvas* ACanvas, const TRect& R);
// The border colour of the ultra-flat and Office borders.
TColor GetOfficeBorderColor(bool AHighlighted, bool AIsOffice11);
bool ControlHasWindow(TWinControl* AControl, HWND AWnd, bool AWithChildren);
// Whether B is A, lies inside A, or lies in a popup opened (possibly through other popups)
// from a control inside A. False for a zero handle and for A = B as given.
bool WindowLeadsTo(HWND A, HWND B);
void InvalidateControlRect(TWinControl* AControl, const TRect& R, bool AErase);
// Whether the mouse is over the control in a window the user is working in: the application
// active, the control visible and under the mouse, its top window no inactive form unless
// the first open popup belongs to it.
bool IsPointerInControl(TWinControl* AControl);

// ==== Popup window base

// The private messages of a popup window: close it; open it later.
constexpr UINT CM_CLOSEPOPUPWINDOW = 0x807D;
constexpr UINT CM_SHOWPOPUPWINDOW = 0x807E;

// Implemented by a popup form so that code holding one of its windows reaches the control it
// belongs to.
class IcxPopupWindowOwner : public virtual IInterface {
    QV_INTERFACE(IcxPopupWindowOwner, "{631D4C30-8543-4A08-A50E-9ABA2FA7EF33}")
public:
    virtual TWinControl* GetOwnerControl() = 0;
};

using TcxContainerViewInfoClass = TcxContainerViewInfo* (*)();

// A drop-down form of an owner control: a top-level window of its own that opens beside the
// owner, may run a message loop of its own while it is open, and closes whenever the user
// turns to something else. Every open popup is listed in the visible-popups controller.
class TcxCustomPopupWindow : public TcxPopupWindow, public IcxPopupWindowOwner {
    QV_CLASS(TcxCustomPopupWindow, TcxPopupWindow)
    explicit TcxCustomPopupWindow(TWinControl* AOwnerControl);
    ~TcxCustomPopupWindow() override;

    void Popup() override { Popup(nullptr); }
    virtual void Popup(TWinControl* AFocusedControl);
    void CloseUp() override;
    // Posts the private close message; the popup closes when the queue reaches it.
    void ClosePopup();
    bool Focused() override;
    bool CanFocus() override { return Visible(); }
    bool HasCapture();
    bool IsVisible();
    void LockDeactivate(bool ALock);
    bool IsDeactivateLocked() const { return FDeactivateLockCount > 0; }

    bool CaptureFocus() const { return FCaptureFocus; }
    void SetCaptureFocus(bool Value);
    TWinControl* FocusedControl() const { return FFocusedControl; }
    // The FocusedControl property's setter (SetFocusedControl is the form's focus step).
    void WriteFocusedControl(TWinControl* Value);
    bool IsTopMost() const { return FIsTopMost; }
    void SetIsTopMost(bool Value);
    // Reading clears it.
    bool JustClosed();
    bool ModalMode() const { return FModalMode; }
    void SetModalMode(bool Value) { FModalMode = Value; }
    // Nil once the owner is gone.
    TWinControl* OwnerControl() const { return FOwnerControl; }
    bool TerminateOnDestroy() const { return FTerminateOnDestroy; }
    void SetTerminateOnDestroy(bool Value) { FTerminateOnDestroy = Value; }
    // Both are made on first use, from GetStyleClass and GetViewInfoClass of the popup's
    // final class (a constructor would only reach this class's answers).
    TcxContainerStyle* Style();
    TcxContainerViewInfo* ViewInfo();
    // A control of the popup takes the focus: the form's step, with activation and
    // deactivation messages held back so the focus move does not read as leaving the popup.
    bool SetFocusedControl(TWinControl* Control) override;
    // The popup's own shortcuts, then those of its owner's form.
    bool IsShortCut(TMessage& Message) override;
    const TNotifyEvent& OnClosed() const { return FOnClosed; }
    void SetOnClosed(TNotifyEvent Value) { FOnClosed = std::move(Value); }
    const TNotifyEvent& OnClosing() const { return FOnClosing; }
    void SetOnClosing(TNotifyEvent Value) { FOnClosing = std::move(Value); }
    const TNotifyEvent& OnShowed() const { return FOnShowed; }
    void SetOnShowed(TNotifyEvent Value) { FOnShowed = std::move(Value); }
    const TNotifyEvent& OnShowing() const { return FOnShowing; }
    void SetOnShowing(TNotifyEvent Value) { FOnShowing = std::move(Value); }

    // IcxPopupWindowOwner
    TWinControl* GetOwnerControl() override { return FOwnerControl; }

    // ---- Asked by the hooks
    virtual bool AcceptsSysKey(WORD AKey);
    virtual bool HandlesOwnerClick(HWND AWnd, UINT AMessage, const MOUSEHOOKSTRUCT& AMouseData, TShiftState AShift);

protected:
    virtual bool CorrectsToWorkArea() { return false; }
    virtual void DoClosed();
    virtual void DoClosing();
    virtual void DoShowed();
    virtual void DoShowing();
    virtual bool ErasesBackground() { return false; }
    virtual void CloseByModalResult() { CloseUp(); }
    virtual void HandleStyleChanged(TObject*) {}
    virtual void CorrectBoundsWithDesktopWorkArea(TPoint& APosition);
    virtual TcxContainerStyleClass GetStyleClass() { return CreateContainerStyle; }
    virtual TcxContainerViewInfoClass GetViewInfoClass();
    virtual void NotifyMouseEnter(TControl*) {}
    virtual void NotifyMouseLeave(TControl*) {}

    void InitPopup() override {}
    TRect ReadOwnerScreenBounds() override;
    TRect ReadPopupClientBounds() override { return ViewInfo()->ClientRect; }
    void Paint() override;
    void Deactivate() override;
    void WMActivate(TMessage& Message) override;
    void DoHide() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend struct TcxPopupWindowHooks;
    void ShowPopupWindow(const TPoint& APosition, TWinControl* AFocusedControl);
    void ChooseFocusedControl(TWinControl* AFocusedControl);
    TWinControl* FirstTabStop();
    void RunModalLoop();
    void CloseAndReopen();
    void DrawOwnerFormInactive();
    TCustomForm* OwnerParentForm();

    bool FCaptureFocus = true;
    Integer FDeactivateLockCount = 0;
    bool FDeactivation = false;
    TWinControl* FFocusedControl = nullptr;
    bool FIsPopup = false;
    bool FIsTopMost = false;
    bool FJustClosed = false;
    bool FModalMode = true;
    bool FTerminateOnDestroy = false;
    // The window taking the activation while the popup is being deactivated.
    HWND FNewActiveWindow = nullptr;
    bool FLosingToOtherApplication = false;
    TWinControl* FOwnerControl;
    TNotifyEvent FOnClosed, FOnClosing, FOnShowed, FOnShowing;
    std::unique_ptr<TcxContainerStyle> FStyle;
    std::unique_ptr<TcxContainerViewInfo> FViewInfo;
};

// The open popups in the order they opened; one per process.
class TcxPopupVisibleController : public TObject {
    QV_CLASS(TcxPopupVisibleController, TObject)
    TcxPopupVisibleController() = default;

    // EAssertionFailed for nil or a listed popup.
    void Register(TcxCustomPopupWindow* AItem);
    // EAssertionFailed for a popup not listed.
    void UnRegister(TcxCustomPopupWindow* AItem);
    bool IsVisible(TcxCustomPopupWindow* AItem) const;
    bool IsAnyVisible() const { return !FItems.empty(); }
    Integer Count() const { return static_cast<Integer>(FItems.size()); }
    TcxCustomPopupWindow* Items(Integer AIndex) const { return FItems[AIndex]; }

private:
    std::vector<TcxCustomPopupWindow*> FItems;
};

TcxPopupVisibleController* cxPopupVisibleController();
// Set while a popup is being shown and while a mouse press closes popups.
bool PopupTransitionInProgress();
// Closes the popups a mouse press concerns; AHandled tells that the press must not reach AWnd.
void ClosePopupsOnMouseDown(HWND AWnd, const MOUSEHOOKSTRUCT& AMouseData, UINT AMessage, bool& AHandled);

// Whether the library's scroll bars can be laid over system scroll bars: the system's
// scroll-bar information is bound at start-up.
bool AreLibraryScrollBarsUsed();
// The system's scroll-bar information of a window's standard bar, when bound.
bool cxGetScrollBarInfo(HWND AWnd, LONG AObject, SCROLLBARINFO& AInfo);

// The popups' hooks live from start-up to shut-down; shut-down also frees the controller.
void cxContainerInitialization();
void cxContainerFinalization();
