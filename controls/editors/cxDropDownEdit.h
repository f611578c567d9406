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
    Integer MinSysPanelHeight() const { return ViewInfo()->MinSysPanelHeight; }
    void SetMinSysPanelHeight(Integer Value) { ViewInfo()->MinSysPanelHeight = Value; }
    // The drop-down editor that owns the popup; nil when the owner is none (or is gone).
    IcxDropDownEditPopupOwner* Edit();
    // The popup's own view info: the base makes its view info while this class is not yet
    // constructed, so the window keeps the one of its class itself and paints with it.
    TcxCustomEditPopupWindowViewInfo* ViewInfo() const { return FViewInfo.get(); }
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
    void Paint() override;
    TRect ReadPopupClientBounds() override;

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
    std::unique_ptr<TcxCustomEditPopupWindowViewInfo> FViewInfo;
};
