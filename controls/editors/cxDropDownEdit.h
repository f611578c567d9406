#pragma once
// The drop-down editors' unit: the popup window a drop-down editor opens its list or its
// hosted control in, with a border, a shadow, an optional panel band with a close button and
// a size grip, sizing with the mouse, sizing to the content and minimum sizes.

#include "controls/editors/cxContainer.h"
#include "controls/editors/cxEdit.h"
#include "controls/editors/cxTextEditProperties.h"

#include <functional>
#include <memory>

class TcxCustomEditPopupWindow;
class TcxCustomEditPopupWindowViewInfo;

// The private message that hands a typed character (WParam) on to the control focused in an
// open popup.
constexpr UINT CM_POPUPFORWARDCHAR = 0x8096;

// Where the mouse is over an editor popup window, for sizing.
constexpr Integer htNone = -1;
constexpr Integer htCloseButton = 0;
constexpr Integer htGripNWSE = 1;  // grip in the top-left or bottom-right corner
constexpr Integer htGripNESW = 2;  // grip in the top-right or bottom-left corner
constexpr Integer htEdgeNS = 3;    // top or bottom edge
constexpr Integer htEdgeWE = 4;    // left or right edge

// What the popup window asks of the drop-down editor that owns it. The drop-down editor
// implements it; the popup finds it on its owner control.
class IcxDropDownEditPopupOwner : public virtual IInterface {
    QV_INTERFACE(IcxDropDownEditPopupOwner, "{3F0C9E61-7B2D-4A85-9D14-C6E2B08A5F37}")
public:
    // The platform theme draws the editor (the popup's window then casts the system shadow).
    virtual bool AreVisualStylesUsed() = 0;
    // Closes the popup with a reason that decides whether its choice becomes the value.
    virtual void CloseUp(TcxEditCloseUpReason AReason) = 0;
    // Ends a popup cycle that will not show (the editor has no visible window).
    virtual void DoFinalizePopup() = 0;
    // The content's preferred size, given the popup's current settings.
    virtual void GetPopupContentPreferredSize(TSize& ASize) = 0;
    // The rectangle the popup aligns to, in the editor's parent's client coordinates.
    virtual TRect GetPopupOwnerRect() = 0;
    // The lookup data shown in the popup, nil when the popup shows none.
    virtual IcxTextEditLookupData* GetPopupLookupData() = 0;
    // Places the content into the popup's client rectangle.
    virtual void PositionPopupContent(const TRect& AClientRect) = 0;
    // Whether the popup base clips the window to the desktop work area.
    virtual bool PopupWindowAdjustedToWorkArea() = 0;
    // The user resized the popup: the editor notes it, and then keeps the new size.
    virtual void SetPopupSizeChanged(bool Value) = 0;
    virtual void StorePopupSize() = 0;
};

// ==== View info

// A border drawn by the application: R is the window rectangle; ABorderWidth comes back. With
// a nil canvas the event only measures.
using TcxCustomDrawBorderEvent = std::function<void(TcxCustomEditPopupWindowViewInfo* AViewInfo, TcxCanvas* ACanvas,
                                                    const TRect& R, bool& AHandled, Integer& ABorderWidth)>;

class TcxCustomEditPopupWindowViewInfo : public TcxContainerViewInfo {
    QV_CLASS(TcxCustomEditPopupWindowViewInfo, TcxContainerViewInfo)
    TcxCustomEditPopupWindowViewInfo() = default;

    using TcxContainerViewInfo::DrawBorder;
    virtual void DrawBorder(TcxCanvas* ACanvas, TRect& R);
    // Border, client edge, shadow and panel widths on each side.
    virtual void GetBorderExtent(TRect& AExtent);
    virtual void GetClientExtent(TRect& AExtent) { GetBorderExtent(AExtent); }
    virtual Integer GetSysPanelHeight();

    // The width of the popup border alone, on every side.
    Integer GetBorderWidth();
    Integer GetClientEdgeWidth();
    // The panel borders: one line on the side facing the client area, where the look draws it.
    TRect GetSysPanelBorders();

    const TcxCustomDrawBorderEvent& OnCustomDrawBorder() const { return FOnCustomDrawBorder; }
    void SetOnCustomDrawBorder(TcxCustomDrawBorderEvent Value) { FOnCustomDrawBorder = std::move(Value); }

    TcxEditPopupBorderStyle BorderStyle = epbsDefault;
    bool ClientEdge = false;
    Integer MinSysPanelHeight = 0;
    bool Shadow = false;
    bool ShowCloseButton = false;
    TRect CloseButtonRect;
    TcxButtonState CloseButtonState = cxbsNormal;
    bool Sizeable = false;
    TdxCorner SizeGripCorner = coBottomRight;
    TRect SizeGripRect;
    TRect SizeGripSizingRect;
    Integer SysPanelHeight = 0;
    TRect SysPanelBounds;
    bool SysPanelStyle = false;

protected:
    void PaintContent(TcxCanvas* ACanvas) override;

private:
    TcxCustomDrawBorderEvent FOnCustomDrawBorder;
};

// ==== Popup window

class TcxCustomEditPopupWindow : public TcxCustomPopupWindow {
    QV_CLASS(TcxCustomEditPopupWindow, TcxCustomPopupWindow)
    using TCreateArg = TWinControl;
    explicit TcxCustomEditPopupWindow(TWinControl* AOwnerControl);
    ~TcxCustomEditPopupWindow() override;

    using TcxCustomPopupWindow::Popup;
    void Popup(TWinControl* AFocusedControl) override;
    virtual void CalculateViewInfo();
    virtual void ForwardChar(WPARAM ACharCode);
    virtual void GetMinSize(TSize& ASize);

    // The greatest size the content may take beside the editor (client extent excluded).
    TSize GetMaxVisualAreaSize();
    // Where the mouse is, in client coordinates (the ht* codes).
    Integer GetHitTest(const TPoint& P);

    TcxEditPopupBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TcxEditPopupBorderStyle Value);
    bool ClientEdge() const { return FClientEdge; }
    void SetClientEdge(bool Value);
    bool CloseButton() const { return FCloseButton; }
    void SetCloseButton(bool Value);
    bool NativeStyle() const { return FNativeStyle; }
    void SetNativeStyle(bool Value);
    bool Shadow() const { return FShadow; }
    void SetShadow(bool Value);
    bool Sizeable() const { return FSizeable; }
    void SetSizeable(bool Value);
    bool SysPanelStyle() const { return FSysPanelStyle; }
    void SetSysPanelStyle(bool Value);
    bool PopupAutoSize() const { return FPopupAutoSize; }
    void SetPopupAutoSize(bool Value) { FPopupAutoSize = Value; }
    Integer MinHeight() const { return FMinHeight; }
    void SetMinHeight(Integer Value) { FMinHeight = Value; }
    Integer MinWidth() const { return FMinWidth; }
    void SetMinWidth(Integer Value) { FMinWidth = Value; }
    Integer PopupHeight() const { return FPopupHeight; }
    void SetPopupHeight(Integer Value) { FPopupHeight = Value; }
    Integer PopupWidth() const { return FPopupWidth; }
    void SetPopupWidth(Integer Value) { FPopupWidth = Value; }
    bool ShowContentWhileResize() const { return FShowContentWhileResize; }
    void SetShowContentWhileResize(bool Value) { FShowContentWhileResize = Value; }
    Integer MinSysPanelHeight() { return ViewInfo()->MinSysPanelHeight; }
    void SetMinSysPanelHeight(Integer Value) { ViewInfo()->MinSysPanelHeight = Value; }
    // The drop-down editor that owns the popup; nil when the owner is none (or is gone).
    IcxDropDownEditPopupOwner* Edit();
    // The popup's view info, of the class GetViewInfoClass names (an edit popup's view info).
    TcxCustomEditPopupWindowViewInfo* ViewInfo() {
        return static_cast<TcxCustomEditPopupWindowViewInfo*>(TcxCustomPopupWindow::ViewInfo());
    }
    TSize MinSize() {
        TSize size;
        GetMinSize(size);
        return size;
    }
    // The editor holds it while it sizes and places the popup, so the resize query lets the
    // size through unchecked.
    void LockCheckSize(bool ALock) {
        if (ALock)
            ++FLockCheckSizeCount;
        else if (FLockCheckSizeCount > 0)
            --FLockCheckSizeCount;
    }
    bool SizingCapture() const { return FSizingCapture; }
    TcxSizeFrame* SizeFrame() const { return FSizeFrame.get(); }
    // Refreshes the window region from the shadow settings.
    void RefreshShadowRegion();
    // The editor's window goes: the popup's goes with it.
    void ReleaseWindowHandle() {
        if (HandleAllocated()) DestroyHandle();
    }
    // The size and the place as the drop-down editor sets the popup up before it shows.
    void AdjustPopupSizeNow() { AdjustPopupSize(); }
    void CalculatePopupPositionNow(TPoint& APosition) {
        CalculatePopupPosition(APosition);
        CorrectBoundsWithDesktopWorkArea(APosition);
    }

protected:
    // Applies a sizing step's bounds to the window and tells the editor.
    virtual void ApplyBounds(const TRect& ABounds);
    virtual void DrawSizeFrame(const TRect& R);

    bool CanResize(Integer& NewWidth, Integer& NewHeight) override;
    void AdjustClientRect(TRect& Rect) override;
    void CreateParams(TCreateParams& Params) override;
    void AdjustPopupSize() override;
    void CalculatePopupPosition(TPoint& APosition) override;
    bool CorrectsToWorkArea() override;
    void DoClosing() override;
    void CloseByModalResult() override;
    TcxContainerViewInfoClass GetViewInfoClass() override;
    void NotifyMouseLeave(TControl* AControl) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Resize() override;
    void Dispatch(TMessage& Message) override;

    // The editor's popup owner rectangle in screen coordinates.
    TRect EditorScreenRect();
    void UpdateOwnerBounds();

private:
    void UpdateMouseState(const TPoint& P, bool ALeftButtonDown);
    void SetCloseButtonState(TcxButtonState AState);
    void DoSizingStep(const TPoint& P);
    void EndSizing(bool AApply);

    bool FPopupAutoSize = false;
    TcxEditPopupBorderStyle FBorderStyle = epbsDefault;
    bool FClientEdge = false;
    bool FCloseButton = false;
    Integer FMinHeight = 0;
    Integer FMinWidth = 0;
    bool FNativeStyle = false;
    Integer FPopupHeight = 0;
    Integer FPopupWidth = 0;
    bool FShadow = false;
    bool FShowContentWhileResize = false;
    bool FSizeable = false;
    std::unique_ptr<TcxSizeFrame> FSizeFrame;
    bool FSysPanelStyle = false;
    TPoint FCapturePoint;
    bool FSizingCapture = false;
    Integer FSizingHitTest = htNone;
    Integer FLockCheckSizeCount = 0;
    // The frame's last rectangle, and its last non-empty one, which a release applies.
    TRect FSizeFrameBounds;
    TRect FLastSizeFrameBounds;
};

// ==== Drop-down editor

#include "controls/editors/cxMaskEdit.h"

class TcxCustomDropDownEdit;

// The private message that brings the lookup data in step with the text after a paste.
constexpr UINT CM_DROPDOWNSYNCTEXT = 0x8097;


class TcxCustomDropDownEditProperties : public TcxCustomMaskEditProperties {
    QV_CLASS(TcxCustomDropDownEditProperties, TcxCustomMaskEditProperties)
    explicit TcxCustomDropDownEditProperties(TPersistent* AOwner);

    TClass GetContainerClass() override;
    TClass GetEditViewDataClass() override;
    TcxEditSupportedOperations GetSupportedOperations() override;
    bool IsLookupListInPopup() override { return true; }

    virtual Integer GetDropDownButtonVisibleIndex() { return 0; }
    virtual bool DropDownOnClick() { return false; }
    virtual bool PostAfterPopupClosed() { return false; }
    virtual TClass GetPopupWindowClass();
    virtual bool PopupWindowAdjustedToWorkArea() { return true; }
    virtual bool PopupWindowCapturesFocus() { return false; }

    // ---- Properties
    // The glyph of the button that opens the popup; nil when there is no such button.
    TBitmap* ButtonGlyph();
    void SetButtonGlyph(TBitmap* Value);
    bool ImmediateDropDownWhenActivated() const { return FImmediateDropDownWhenActivated; }
    void SetImmediateDropDownWhenActivated(bool Value) { FImmediateDropDownWhenActivated = Value; }
    bool ImmediateDropDownWhenKeyPressed() const { return FImmediateDropDownWhenKeyPressed; }
    void SetImmediateDropDownWhenKeyPressed(bool Value) { FImmediateDropDownWhenKeyPressed = Value; }
    bool KeepArrowButtonPressedWhenDroppedDown() const { return FKeepArrowButtonPressedWhenDroppedDown; }
    void SetKeepArrowButtonPressedWhenDroppedDown(bool Value) { WriteNotified(FKeepArrowButtonPressedWhenDroppedDown, Value); }
    bool PopupAutoSize() const { return FPopupAutoSize; }
    void SetPopupAutoSize(bool Value) { FPopupAutoSize = Value; }
    bool PopupClientEdge() const { return FPopupClientEdge; }
    void SetPopupClientEdge(bool Value) { WriteNotified(FPopupClientEdge, Value); }
    TcxPopupDirection PopupDirection() const { return FPopupDirection; }
    void SetPopupDirection(TcxPopupDirection Value) { FPopupDirection = Value; }
    Integer PopupHeight() const { return FPopupHeight; }
    // Raised to PopupMinHeight.
    void SetPopupHeight(Integer Value);
    TcxPopupAlignHorz PopupHorzAlignment() const { return FPopupHorzAlignment; }
    void SetPopupHorzAlignment(TcxPopupAlignHorz Value) { FPopupHorzAlignment = Value; }
    TAlignment PopupAlignment() const;
    void SetPopupAlignment(TAlignment Value);
    Integer PopupMinHeight() const { return FPopupMinHeight; }
    // A negative minimum is 0; the height is raised to the new minimum.
    void SetPopupMinHeight(Integer Value);
    Integer PopupMinWidth() const { return FPopupMinWidth; }
    void SetPopupMinWidth(Integer Value);
    bool PopupSizeable() const { return FPopupSizeable; }
    void SetPopupSizeable(bool Value) { WriteNotified(FPopupSizeable, Value); }
    bool PopupSysPanelStyle() const { return FPopupSysPanelStyle; }
    void SetPopupSysPanelStyle(bool Value) { WriteNotified(FPopupSysPanelStyle, Value); }
    TcxPopupAlignVert PopupVertAlignment() const { return FPopupVertAlignment; }
    void SetPopupVertAlignment(TcxPopupAlignVert Value) { FPopupVertAlignment = Value; }
    Integer PopupWidth() const { return FPopupWidth; }
    // Below 0 is 0 (as wide as the editor); a positive width is raised to PopupMinWidth.
    void SetPopupWidth(Integer Value);
    bool PostPopupValueOnTab() const { return FPostPopupValueOnTab; }
    void SetPostPopupValueOnTab(bool Value) { FPostPopupValueOnTab = Value; }

    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent Value) { FOnCloseQuery = std::move(Value); }
    const TNotifyEvent& OnCloseUp() const { return FOnCloseUp; }
    void SetOnCloseUp(TNotifyEvent Value) { FOnCloseUp = std::move(Value); }
    const TNotifyEvent& OnFinalizePopup() const { return FOnFinalizePopup; }
    void SetOnFinalizePopup(TNotifyEvent Value) { FOnFinalizePopup = std::move(Value); }
    const TNotifyEvent& OnInitPopup() const { return FOnInitPopup; }
    void SetOnInitPopup(TNotifyEvent Value) { FOnInitPopup = std::move(Value); }
    const TNotifyEvent& OnPopup() const { return FOnPopup; }
    void SetOnPopup(TNotifyEvent Value) { FOnPopup = std::move(Value); }

protected:
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;
    void FirePropertiesChanged() override;
    // The popup settings of an editor that hosts a control: sizeable, 250 × 200, at least
    // 100 × 100; stored without notification.
    void StoreHostedControlDefaults() {
        FPopupAutoSize = true;
        FPopupHeight = 200;
        FPopupMinHeight = 100;
        FPopupMinWidth = 100;
        FPopupSizeable = true;
        FPopupWidth = 250;
    }

private:
    void WriteNotified(bool& AField, bool AValue) {
        if (AField == AValue) return;
        AField = AValue;
        Changed();
    }
    // A button with a glyph is drawn as the glyph; without one again as the arrow.
    static void ApplyGlyphKind(TcxCustomEditButton* AButton);

    Integer FGlyphButtonIndex = 0;
    bool FImmediateDropDownWhenActivated = false;
    bool FImmediateDropDownWhenKeyPressed = true;
    bool FKeepArrowButtonPressedWhenDroppedDown = false;
    bool FPopupAutoSize = true;
    bool FPopupClientEdge = false;
    TcxPopupDirection FPopupDirection = pdVertical;
    Integer FPopupHeight = 0;
    TcxPopupAlignHorz FPopupHorzAlignment = pahLeft;
    Integer FPopupMinHeight = 0;
    Integer FPopupMinWidth = 0;
    bool FPopupSizeable = false;
    bool FPopupSysPanelStyle = false;
    TcxPopupAlignVert FPopupVertAlignment = pavBottom;
    Integer FPopupWidth = 0;
    bool FPostPopupValueOnTab = false;
    TCloseQueryEvent FOnCloseQuery;
    TNotifyEvent FOnCloseUp, FOnFinalizePopup, FOnInitPopup, FOnPopup;
};

// The popup size an in-place editor keeps for its cell.
class TcxCustomDropDownEditData : public TcxCustomEditData {
    QV_CLASS(TcxCustomDropDownEditData, TcxCustomEditData)
    explicit TcxCustomDropDownEditData(TcxCustomEdit* AEdit);
    bool Initialized = false;
    Integer Width = 0;
    Integer Height = 0;
};

class TcxCustomDropDownEditViewData : public TcxCustomTextEditViewData {
    QV_CLASS(TcxCustomDropDownEditViewData, TcxCustomTextEditViewData)
    explicit TcxCustomDropDownEditViewData(TcxCustomEditProperties* AProperties)
        : TcxCustomTextEditViewData(AProperties) {}

    void Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                   TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;

    bool HasPopupWindow = false;
    bool IsHotAndPopup = false;
    bool KeepArrowButtonPressedWhenDroppedDown = false;

protected:
    bool CanButtonBePressed(TcxCustomEditViewInfo* AViewInfo, Integer AButtonVisibleIndex) override;
    bool IsButtonKeptPressed(TcxCustomEditViewInfo* AViewInfo, Integer AButtonVisibleIndex) override;
};

// The inner edit of a drop-down editor: no hint while the popup is open.
class TcxCustomDropDownInnerEdit : public TcxCustomInnerTextEdit {
    QV_CLASS(TcxCustomDropDownInnerEdit, TcxCustomInnerTextEdit)
    explicit TcxCustomDropDownInnerEdit(TComponent* AOwner) : TcxCustomInnerTextEdit(AOwner) {}

protected:
    void WndProc(TMessage& Message) override;
};

class TcxCustomDropDownEdit;

// The look-and-feel a drop-down editor offers the controls in its popup: the kind its buttons
// are drawn in, its native style and its style's skin, so the popup's list and bars look like
// the editor that opened them.
class TcxEditPopupControlLookAndFeel : public TcxLookAndFeel {
    QV_CLASS(TcxEditPopupControlLookAndFeel, TcxLookAndFeel)
    explicit TcxEditPopupControlLookAndFeel(TcxCustomDropDownEdit* AEdit);

    // Tells the controls that follow it when the editor's kind, native style or skin differ
    // from what it reports.
    void EditStyleChanged();

protected:
    TcxLookAndFeelKind ResolveKind() override;
    bool ResolveNativeStyle() override;
    String ResolveSkinName() override;
    TcxCustomLookAndFeelPainter* ResolveSkinPainter() override;

private:
    TcxCustomDropDownEdit* FEdit;
};

class TcxCustomDropDownEdit : public TcxCustomMaskEdit, public IcxDropDownEditPopupOwner {
    QV_CLASS(TcxCustomDropDownEdit, TcxCustomMaskEdit)
    explicit TcxCustomDropDownEdit(TComponent* AOwner);
    TcxCustomDropDownEdit(TComponent* AOwner, bool AIsInplace);
    ~TcxCustomDropDownEdit() override;

    TClass GetPropertiesClass() override { return TcxCustomDropDownEditProperties::StaticClass(); }
    TcxCustomDropDownEditProperties* ActiveProperties() {
        return static_cast<TcxCustomDropDownEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomDropDownEditProperties* Properties() const {
        return static_cast<TcxCustomDropDownEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomDropDownEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }

    // The popup window exists and is listed as open.
    bool DroppedDown();
    void SetDroppedDown(bool Value);
    bool HasPopupWindow() override { return DroppedDown(); }
    // The editor's own windows or its open popup hold the focus.
    bool Focused() override;
    TcxCustomEditPopupWindow* PopupWindow() const { return FPopupWindow.get(); }
    bool IsHotAndPopup() const { return FIsHotAndPopup; }
    // Master of the look-and-feel of the controls the popup hosts.
    TcxEditPopupControlLookAndFeel* PopupControlsLookAndFeel() const { return FPopupControlsLookAndFeel.get(); }
    // The kind the editor's buttons are drawn in: in place its style's kind, else the kind the
    // first button's style stands for.
    TcxLookAndFeelKind PopupControlsKind();
    // The user resized the popup since it was set up.
    bool PopupSizeChanged() const { return FPopupSizeChanged; }
    // The reason recorded since the popup last opened.
    TcxEditCloseUpReason CloseUpReason() const { return FCloseUpReason; }
    // Closes as the user's own action.
    void CloseUpByUser(TcxEditCloseUpReason AReason);
    void PasteFromClipboard() override;
    void PropertiesChanged(TObject* Sender) override;
    // In place, while the popup is shown, the keys that work the popup stay with the editor:
    // every key with Alt or Ctrl and every key that types no character.
    bool IsEditorKey(Word Key, TShiftState Shift) override;

    void Activate(TcxCustomEditData*& AEditData, bool ANeedSetFocus = true) override;
    void ActivateByKey(Char Key, TcxCustomEditData*& AEditData) override;
    void ActivateByMouse(TShiftState Shift, Integer X, Integer Y, TcxCustomEditData*& AEditData) override;
    bool Deactivate() override;

    // IcxDropDownEditPopupOwner
    bool AreVisualStylesUsed() override { return TcxCustomMaskEdit::AreVisualStylesUsed(); }
    void CloseUp(TcxEditCloseUpReason AReason) override;
    void DoFinalizePopup() override;
    void GetPopupContentPreferredSize(TSize& ASize) override = 0;
    TRect GetPopupOwnerRect() override;
    IcxTextEditLookupData* GetPopupLookupData() override;
    void PositionPopupContent(const TRect& AClientRect) override;
    bool PopupWindowAdjustedToWorkArea() override { return ActiveProperties()->PopupWindowAdjustedToWorkArea(); }
    void SetPopupSizeChanged(bool Value) override { FPopupSizeChanged = Value; }
    void StorePopupSize() override;

protected:
    // A deferred show is waiting in the queue for the popup window.
    bool IsShowQueued();
    virtual bool CanDropDown() { return false; }
    virtual void CreatePopupWindow();
    virtual void DoCloseUp();
    virtual void DoInitPopup();
    virtual void DoPopup();
    virtual void DropDown();
    virtual Integer GetPopupHeight();
    virtual TWinControl* GetPopupFocusedControl();
    virtual Integer GetPopupWidth();
    virtual void InitializeLookupData();
    virtual void InitializePopupWindow();
    virtual void PopupControlsLookAndFeelChanged() {}
    virtual void SetupPopupWindow();
    virtual bool CanHide() { return true; }
    virtual void PopupWindowShowed(TObject* Sender);
    virtual void PopupWindowShowing(TObject*) { FPopupShowing = true; }
    virtual void PopupWindowClosing(TObject*) {}
    virtual void PopupWindowClosed(TObject* Sender);
    virtual void PopupWindowCloseQuery(TObject* Sender, bool& CanClose);

    // The button and popup look are a drop-down editor's own: its styles write them to the form.
    TcxContainerStyleValues GetNotPublishedStyleValues() override;
    void InitializeEdit() override;
    TClass GetEditDataClass() override { return TcxCustomDropDownEditData::StaticClass(); }
    TClass GetInnerEditClass() override { return TcxCustomDropDownInnerEdit::StaticClass(); }
    void DoEditKeyDown(Word& Key, TShiftState Shift) override;
    void DoEditKeyPress(Char& Key) override;
    void HandleTabPressed(bool AForward) override;
    bool SendActivationKey(Char Key) override;
    void DoButtonDown(Integer AButtonVisibleIndex) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void DoFocusChanged() override;
    void DoExit() override;
    bool RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& Message) override;

    void UpdateHotAndPopup();
    // The popup takes its form's AlphaBlend, AlphaBlendValue, TransparentColor and
    // TransparentColorValue.
    void CopyFormTranslucency(TcxCustomEditPopupWindow* AWindow);

    bool FIsActivatingByMouse = false;
    // The popup is on its way to the screen: the activation it takes and hands back is no
    // focus change of the editor's.
    bool FPopupShowing = false;
    bool FIsHotAndPopup = false;
    bool FPopupInitialized = false;
    bool FPopupMouseMoveLocked = false;
    bool FPopupSizeChanged = false;
    bool FSendChildrenStyle = false;
    TcxEditCloseUpReason FCloseUpReason = crUnknown;
    std::unique_ptr<TcxCustomEditPopupWindow> FPopupWindow;
    std::unique_ptr<TcxEditPopupControlLookAndFeel> FPopupControlsLookAndFeel;

private:
    template <typename F>
    void FireOnBoth(F AFire) {
        AFire(Properties());
        if (RepositoryItem() && ActiveProperties() != Properties()) AFire(ActiveProperties());
    }
};

// ==== Combo box

enum TcxEditDropDownListStyle { lsEditFixedList, lsEditList, lsFixedList };
QV_ENUM_NAMES(TcxEditDropDownListStyle, u"lsEditFixedList", u"lsEditList", u"lsFixedList")

class TcxCustomComboBox;
using TcxEditDrawItemEvent = std::function<void(TcxCustomComboBox* AControl, TcxCanvas* ACanvas, Integer AIndex,
                                                const TRect& ARect, TOwnerDrawState AState)>;
using TcxComboBoxMeasureItemEvent =
    std::function<void(TcxCustomComboBox* AControl, Integer AIndex, TcxCanvas* ACanvas, Integer& AHeight)>;

class TcxCustomComboBoxProperties : public TcxCustomDropDownEditProperties {
    QV_CLASS(TcxCustomComboBoxProperties, TcxCustomDropDownEditProperties)
    explicit TcxCustomComboBoxProperties(TPersistent* AOwner);

    TClass GetContainerClass() override;
    TClass GetEditViewDataClass() override;
    TClass GetViewInfoClass() override;
    TClass GetTextLookupDataClass() override;
    Integer GetLookupPageSize() override { return FDropDownRows; }
    TcxEditEditingStyle ResolveEditingStyle() override;
    bool DropDownOnClick() override { return FDropDownListStyle == lsFixedList; }
    TClass GetPopupWindowClass() override;

    TStringList* Items() const { return LookupItems(); }
    void SetItems(TStrings* Value) { SetLookupItems(Value); }
    bool Sorted() const { return LookupItemsSorted(); }
    void SetSorted(bool Value) { SetLookupItemsSorted(Value); }
    bool DropDownAutoWidth() const { return PopupAutoSize(); }
    void SetDropDownAutoWidth(bool Value) { SetPopupAutoSize(Value); }
    bool DropDownSizeable() const { return PopupSizeable(); }
    void SetDropDownSizeable(bool Value) { SetPopupSizeable(Value); }
    Integer DropDownWidth() const { return PopupWidth(); }
    void SetDropDownWidth(Integer Value) { SetPopupWidth(Value); }
    TcxEditDropDownListStyle DropDownListStyle() const { return FDropDownListStyle; }
    void SetDropDownListStyle(TcxEditDropDownListStyle Value);
    Integer DropDownRows() const { return FDropDownRows; }
    // Only values above 0 are taken.
    void SetDropDownRows(Integer Value);
    Integer ItemHeight() const { return FItemHeight; }
    void SetItemHeight(Integer Value);
    bool Revertable() const { return FRevertable; }
    void SetRevertable(bool Value) { FRevertable = Value; }
    const TcxEditDrawItemEvent& OnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(TcxEditDrawItemEvent Value) { FOnDrawItem = std::move(Value); }
    const TcxComboBoxMeasureItemEvent& OnMeasureItem() const { return FOnMeasureItem; }
    void SetOnMeasureItem(TcxComboBoxMeasureItemEvent Value) { FOnMeasureItem = std::move(Value); }

protected:
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;

private:
    TcxEditDropDownListStyle FDropDownListStyle = lsEditList;
    Integer FDropDownRows = 8;
    Integer FItemHeight = 0;
    bool FRevertable = false;
    TcxEditDrawItemEvent FOnDrawItem;
    TcxComboBoxMeasureItemEvent FOnMeasureItem;
};

class TcxComboBoxProperties : public TcxCustomComboBoxProperties {
    QV_CLASS(TcxComboBoxProperties, TcxCustomComboBoxProperties)
    explicit TcxComboBoxProperties(TPersistent* AOwner) : TcxCustomComboBoxProperties(AOwner) {}
};

// The popup of a combo box: sized from the list's rows and the editor's settings.
class TcxComboBoxPopupWindow : public TcxCustomEditPopupWindow {
    QV_CLASS(TcxComboBoxPopupWindow, TcxCustomEditPopupWindow)
    explicit TcxComboBoxPopupWindow(TWinControl* AOwnerControl) : TcxCustomEditPopupWindow(AOwnerControl) {}

protected:
    void AdjustPopupSize() override;
    // A click into a list that leaves the focus in the editor does not activate the popup.
    void Dispatch(TMessage& Message) override;
};

class TcxCustomComboBoxListBox : public TcxCustomEditListBox {
    QV_CLASS(TcxCustomComboBoxListBox, TcxCustomEditListBox)
    explicit TcxCustomComboBoxListBox(TComponent* AOwner);
};

class TcxComboBoxListBox : public TcxCustomComboBoxListBox {
    QV_CLASS(TcxComboBoxListBox, TcxCustomComboBoxListBox)
    explicit TcxComboBoxListBox(TComponent* AOwner) : TcxCustomComboBoxListBox(AOwner) {}

    Integer GetItemHeight(Integer AIndex = -1) override;
    Integer GetHeight(Integer ARowCount, Integer AMaxHeight) override;
    String GetItemText(Integer AIndex) override;
    void UpdateListLayout() override;
    // Measures every row again: rows added before the list could measure keep a wrong height.
    void RefreshRowHeights();
    // A press selects without taking the focus from the editor.
    void DefaultHandler(TMessage& Message) override;

protected:
    bool DrawListItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override;
    void MeasureItem(Integer Index, Integer& Height) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    TcxCustomComboBox* Combo();
    TcxCustomComboBoxProperties* ComboProperties();
};

class TcxComboBoxLookupData : public TcxCustomTextEditLookupData {
    QV_CLASS(TcxComboBoxLookupData, TcxCustomTextEditLookupData)
    explicit TcxComboBoxLookupData(TPersistent* AOwner) : TcxCustomTextEditLookupData(AOwner) {}

    TSize GetVisualAreaPreferredSize(Integer AMaxHeight, Integer AWidth) override;
    bool CanResizeVisualArea(TSize& NewSize, Integer AMaxHeight, Integer AMaxWidth) override;
    using TcxCustomTextEditLookupData::GetItemText;

protected:
    TClass GetListBoxClass() override { return TcxComboBoxListBox::StaticClass(); }
};

class TcxCustomComboBoxViewData : public TcxCustomDropDownEditViewData {
    QV_CLASS(TcxCustomComboBoxViewData, TcxCustomDropDownEditViewData)
    explicit TcxCustomComboBoxViewData(TcxCustomEditProperties* AProperties)
        : TcxCustomDropDownEditViewData(AProperties) {}
    bool IsComboBoxStyle() override { return true; }
    void Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                   TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
    Variant EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) override;
};

// A fixed list with OnDrawItem shows its item in the editor's face drawn by the event.
class TcxCustomComboBoxViewInfo : public TcxCustomTextEditViewInfo {
    QV_CLASS(TcxCustomComboBoxViewInfo, TcxCustomTextEditViewInfo)
    TcxCustomComboBoxViewInfo();

    // The item drawn by the owner-draw handler; -1 for none.
    Integer ItemIndex = -1;

protected:
    virtual void DrawOwnerItem(TcxCanvas* ACanvas, TRect& R);
};

class TcxCustomComboBox : public TcxCustomDropDownEdit {
    QV_CLASS(TcxCustomComboBox, TcxCustomDropDownEdit)
    explicit TcxCustomComboBox(TComponent* AOwner);
    TcxCustomComboBox(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxCustomComboBoxProperties::StaticClass(); }
    TcxCustomComboBoxProperties* ActiveProperties() {
        return static_cast<TcxCustomComboBoxProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomComboBoxProperties* Properties() const {
        return static_cast<TcxCustomComboBoxProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomComboBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }

    using TcxCustomTextEdit::ItemIndex;
    using TcxCustomTextEdit::SetItemIndex;
    using TcxCustomTextEdit::ItemObject;
    Integer SelectedItem();
    void SetSelectedItem(Integer Value);

    void GetPopupContentPreferredSize(TSize& ASize) override;
    // The lookup data's list while the popup lives; nil otherwise.
    TcxComboBoxListBox* ListBox();
    void LockPopupMouseMove() { FPopupMouseMoveLocked = true; }
    // Takes the lock: true when the move must not hot-track.
    bool TakePopupMouseMoveLock() {
        const bool locked = FPopupMouseMoveLocked;
        FPopupMouseMoveLocked = false;
        return locked;
    }

protected:
    bool CanDropDown() override;
    void InitializePopupWindow() override;
    void SetupPopupWindow() override;
    void PopupWindowShowed(TObject* Sender) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void DblClick() override;
    void InitializeEdit() override;
    bool CanNavigateLookupItems(bool) override { return true; }
    // A text the user changes moves the current item to the one the text names, or to none.
    void HandleInnerEditChange(TObject* Sender) override;

private:
    bool PassesTextChangeToLookupData();
    bool TakesTextForQueuedOpening();
};

class TcxComboBox : public TcxCustomComboBox {
    QV_CLASS(TcxComboBox, TcxCustomComboBox)
    explicit TcxComboBox(TComponent* AOwner);
    TcxComboBox(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxComboBoxProperties::StaticClass(); }
    TcxComboBoxProperties* ActiveProperties() {
        return static_cast<TcxComboBoxProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxComboBoxProperties* Properties() const {
        return static_cast<TcxComboBoxProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxComboBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }
    bool SupportsSpelling() override;
};

// ==== Popup editor

class TcxCustomPopupEditProperties : public TcxCustomDropDownEditProperties {
    QV_CLASS(TcxCustomPopupEditProperties, TcxCustomDropDownEditProperties)
    explicit TcxCustomPopupEditProperties(TPersistent* AOwner);
    ~TcxCustomPopupEditProperties() override;

    TClass GetContainerClass() override;
    TClass GetPopupWindowClass() override;
    bool IsLookupListInPopup() override { return false; }
    bool PopupWindowCapturesFocus() override { return true; }

    // The control shown in the popup; not owned, and forgotten when it is freed.
    TControl* PopupControl() const { return FPopupControl; }
    void SetPopupControl(TControl* Value);

protected:
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;

private:
    TControl* FPopupControl = nullptr;
    std::unique_ptr<TcxFreeNotificator> FPopupControlNotificator;
};

class TcxPopupEditProperties : public TcxCustomPopupEditProperties {
    QV_CLASS(TcxPopupEditProperties, TcxCustomPopupEditProperties)
    explicit TcxPopupEditProperties(TPersistent* AOwner) : TcxCustomPopupEditProperties(AOwner) {
        SetImmediateDropDownWhenActivated(true);
    }
};

// The hosted control always sits inside a client edge.
class TcxPopupEditPopupWindowViewInfo : public TcxCustomEditPopupWindowViewInfo {
    QV_CLASS(TcxPopupEditPopupWindowViewInfo, TcxCustomEditPopupWindowViewInfo)
    TcxPopupEditPopupWindowViewInfo() = default;

protected:
    // The border drawn with the client edge, whatever the setting.
    void PaintContent(TcxCanvas* ACanvas) override;
};

class TcxPopupEditPopupWindow : public TcxCustomEditPopupWindow {
    QV_CLASS(TcxPopupEditPopupWindow, TcxCustomEditPopupWindow)
    explicit TcxPopupEditPopupWindow(TWinControl* AOwnerControl) : TcxCustomEditPopupWindow(AOwnerControl) {}

protected:
    TcxContainerViewInfoClass GetViewInfoClass() override;
};

// What the popup control had before it moved into the popup.
struct TcxPopupControlData {
    TAlign Align = alNone;
    TRect Bounds;
    TWinControl* Parent = nullptr;
    bool Visible = false;
    TFormBorderStyle BorderStyle = bsSizeable;
    TWinControl* ActiveControl = nullptr;
};

class TcxCustomPopupEdit : public TcxCustomDropDownEdit {
    QV_CLASS(TcxCustomPopupEdit, TcxCustomDropDownEdit)
    explicit TcxCustomPopupEdit(TComponent* AOwner);
    TcxCustomPopupEdit(TComponent* AOwner, bool AIsInplace);
    ~TcxCustomPopupEdit() override;

    TClass GetPropertiesClass() override { return TcxCustomPopupEditProperties::StaticClass(); }
    TcxCustomPopupEditProperties* ActiveProperties() {
        return static_cast<TcxCustomPopupEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomPopupEditProperties* Properties() const {
        return static_cast<TcxCustomPopupEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomPopupEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }

    void GetPopupContentPreferredSize(TSize& ASize) override;
    void PositionPopupContent(const TRect& AClientRect) override;
    // Closes later, reporting AReason, without taking a value.
    virtual void PostCloseUp(TcxEditCloseUpReason AReason);

protected:
    bool CanDropDown() override { return ActiveProperties()->PopupControl() != nullptr; }
    TWinControl* GetPopupFocusedControl() override;
    void DoInitPopup() override;
    void SetupPopupWindow() override;
    void PopupWindowClosing(TObject* Sender) override;
    void PopupWindowClosed(TObject* Sender) override;
    virtual void RestorePopupControl();
    virtual void SavePopupControlData();

private:
    TcxPopupControlData FPrevPopupControlData;
    // The control is in the popup and goes back when it closes.
    bool FPopupControlMoved = false;
};

class TcxPopupEdit : public TcxCustomPopupEdit {
    QV_CLASS(TcxPopupEdit, TcxCustomPopupEdit)
    explicit TcxPopupEdit(TComponent* AOwner);
    TcxPopupEdit(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxPopupEditProperties::StaticClass(); }
    TcxPopupEditProperties* Properties() const {
        return static_cast<TcxPopupEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetPopupProperties(TcxPopupEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
    bool SupportsSpelling() override { return CanSpellCheckText(); }
};

// Filter values of drop-down editors; combo box columns are filtered in a combo box.
class TcxFilterDropDownEditHelper : public TcxFilterMaskEditHelper {
    QV_CLASS(TcxFilterDropDownEditHelper, TcxFilterMaskEditHelper)
    TcxFilterDropDownEditHelper() = default;
    bool EditPropertiesHasButtons() override { return true; }
};

class TcxFilterComboBoxHelper : public TcxFilterDropDownEditHelper {
    QV_CLASS(TcxFilterComboBoxHelper, TcxFilterDropDownEditHelper)
    TcxFilterComboBoxHelper() = default;
    TClass GetFilterEditClass() override { return TcxComboBox::StaticClass(); }
    void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* AEditProperties,
                              bool AHasButtons) override;
};

// Registers the combo box with the editor registry and its filter helper.
void cxDropDownEditInitialization();
void cxDropDownEditFinalization();
