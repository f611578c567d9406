#pragma once
// The control unit: the library's base windowed control and the process-wide services every
// library control relies on (library cursors, the system-information cache, mouse-leave
// tracking, the nested hourglass, the main-thread wake-up inside a dynamic library), the
// stand-alone routines the controls share (window, mouse, key, work-area and popup-menu
// helpers) and the child component a control streams as its own.

#include "controls/core/cxClasses.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/cxMessageWindow.h"
#include "controls/core/dxCore.h"
#include "controls/core/dxTouch.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/lookandfeel/cxScrollBar.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/SysMetrics.h"

#include <memory>
#include <vector>

class TcxControl;

// ==== Library cursors, in the host's cursor list

constexpr TCursor crcxDragCopy = 2100;
constexpr TCursor crcxFullScroll = 2101;
constexpr TCursor crcxHorScroll = 2102;
constexpr TCursor crcxVerScroll = 2103;
constexpr TCursor crcxUpScroll = 2104;
constexpr TCursor crcxRightScroll = 2105;
constexpr TCursor crcxDownScroll = 2106;
constexpr TCursor crcxLeftScroll = 2107;
constexpr TCursor crcxRemove = 2108;
constexpr TCursor crcxVertSize = 2109;
constexpr TCursor crcxHorzSize = 2110;
constexpr TCursor crcxMultiDrag = 2111;
constexpr TCursor crcxNoDrop = 2112;
constexpr TCursor crcxDrag = 2113;
constexpr TCursor crcxHandPoint = -2099;
constexpr TCursor crcxColorPicker = 2114;
constexpr TCursor crcxMultiDragCopy = 2115;
constexpr TCursor crcxHand = 2116;
constexpr TCursor crcxHandDrag = 2117;

// Puts the library cursors into Screen's cursor list under the ids above.
void LoadLibraryCursors();

// The private message that re-checks a control's scroll bars, and the one that wakes the main
// thread inside a dynamic library.
constexpr UINT DXM_RECALCSCROLLBARS = 0x8065;
constexpr UINT DXM_SYNCHRONIZETHREADS = 0x8066;

// ==== System information

class IdxSystemInfoListener : public virtual IInterface {
    QV_INTERFACE(IdxSystemInfoListener, "{0F4BB7E7-4A7B-4D1E-9D53-6C1B8A2F7E01}")
public:
    // AParameter: the system-parameter code that changed.
    virtual void SystemInfoChanged(Cardinal AParameter) = 0;
};

// A hidden window that hears WM_SETTINGCHANGE, keeps the settings controls ask for often and
// tells its listeners which parameter changed.
class TdxSystemInfo : public TcxMessageWindow {
    QV_CLASS(TdxSystemInfo, TcxMessageWindow)
    TdxSystemInfo();
    ~TdxSystemInfo() override;

    void AddListener(IdxSystemInfoListener* AListener);
    void RemoveListener(IdxSystemInfoListener* AListener);
    // SystemParametersInfo into AValue with the size argument the parameter needs.
    bool GetParameter(UINT AParameter, void* AValue);
    template <typename T>
    bool GetParameter(UINT AParameter, T& AValue) {
        return GetParameter(AParameter, static_cast<void*>(&AValue));
    }

    bool IsDropShadow() const { return FIsDropShadow; }
    const NONCLIENTMETRICSW& NonClientMetrics() const { return FNonClientMetrics; }
    bool IsRemoteSession() const;
    Integer ListenerCount() const { return FListeners ? static_cast<Integer>(FListeners->size()) : 0; }

protected:
    void HandleWindowMessage(TMessage& Message) override;

private:
    void UpdateCache(UINT AParameter);
    void NotifyListeners(Cardinal AParameter);

    bool FIsDropShadow = false;
    std::unique_ptr<std::vector<IdxSystemInfoListener*>> FListeners;
    NONCLIENTMETRICSW FNonClientMetrics;
};

// The process-wide system-information object; nil once the unit has been shut down.
TdxSystemInfo* GetSystemInfo();
// The plain message window that popup windows without a parent take as parent window.
TcxMessageWindow* GetMessageWindow();

// Wakes the main thread for thread synchronisation when the library runs in a dynamic library.
class TcxSystemController : public TcxMessageWindow {
    QV_CLASS(TcxSystemController, TcxMessageWindow)
    // AIsLibrary: the program is a dynamic library, whose host runs no framework message loop.
    explicit TcxSystemController(bool AIsLibrary);
    ~TcxSystemController() override;

protected:
    void HandleWindowMessage(TMessage& Message) override;

private:
    bool FHooked = false;
    TNotifyEvent FPrevWakeMainThread;
};

// ==== Mouse-leave tracking

class IcxMouseTrackingCaller : public virtual IInterface {
    QV_INTERFACE(IcxMouseTrackingCaller, "{84A4BCBE-E001-4D60-B7A6-75E2B0DCD3E9}")
public:
    virtual void MouseLeftArea() = 0;
};

class IcxMouseTrackingArea : public virtual IcxMouseTrackingCaller {
    QV_INTERFACE(IcxMouseTrackingArea, "{3A5D973B-F016-4F22-80B6-1D35668D7743}")
public:
    // APoint in the control's client coordinates when tracking has a control, else on screen.
    virtual bool IsPointInCaller(const TPoint& APoint) = 0;
};

class TMouseTrackingTimer : public TcxTimer {
    QV_CLASS(TMouseTrackingTimer, TcxTimer)
    explicit TMouseTrackingTimer(TComponent* AOwner);

    IcxMouseTrackingCaller* Caller = nullptr;
    TWinControl* Control = nullptr;
    TRect Bounds;  // screen coordinates

private:
    // Ends the tracking (and frees the timer) once the mouse has left.
    void CheckMouse();
    bool IsMouseOutside(const TPoint& ACursorPos);
    bool IsControlGoneOrDisabled();
};

// ABounds in AControl's client coordinates when a control is given, else on screen.
void BeginMouseTracking(TWinControl* AControl, const TRect& ABounds, IcxMouseTrackingCaller* ACaller);
void EndMouseTracking(IcxMouseTrackingCaller* ACaller);
bool IsMouseTracking(IcxMouseTrackingCaller* ACaller);
Integer MouseTrackingCount();

// ==== Hourglass

void BeginHourglassCursor();
void EndHourglassCursor();

// ==== Child components

// A component that belongs to a library control and is streamed as its child.
class TcxControlChildComponent : public TcxComponent {
    QV_CLASS(TcxControlChildComponent, TcxComponent)
    explicit TcxControlChildComponent(TComponent* AOwner);
    // An instance of AClass (this class or a descendant) for the control: with AAssignOwner the
    // control's owner owns it; without, nothing does.
    static TcxControlChildComponent* CreateEx(TClass AClass, TcxControl* AControl, bool AAssignOwner);
    ~TcxControlChildComponent() override;

    TcxControl* Control() const { return FControl; }
    bool IsLoading() const { return ComponentState().Contains(csLoading); }
    bool IsDestroying() const { return ComponentState().Contains(csDestroying); }

    bool HasParent() const { return FControl != nullptr; }
    TComponent* GetParentComponent() const;
    // A library control as parent takes the component as its child.
    void SetParentComponent(TComponent* Value) override;

protected:
    friend class TcxControl;
    virtual void ChildComponentCreated() {}
    void WriteControl(TcxControl* Value) { FControl = Value; }

private:
    TcxControl* FControl = nullptr;
};

// ==== Library drag and drop

enum TcxDragAndDropState { ddsNone, ddsStarting, ddsInProcess };

// One running library drag of a control; descendants drag columns, items or splitters with it.
class TcxDragAndDropObject : public TObject {
    QV_CLASS(TcxDragAndDropObject, TObject)
    using TCreateArg = TcxControl;
    explicit TcxDragAndDropObject(TcxControl* AControl);

    void DoBeginDragAndDrop();
    void DoDragAndDrop(const TPoint& P, bool& Accepted);
    void DoEndDragAndDrop(bool Accepted);

    bool ImmediateStart() { return ReadImmediateStart(); }
    TcxControl* Control() const { return FControl; }
    TcxCanvas* Canvas() const { return FCanvas; }
    bool Dirty() const { return FDirty; }

    TPoint CurMousePos{-1, -1};
    TPoint PrevMousePos{-1, -1};

protected:
    virtual void DirtyStateChanged() {}
    virtual TPoint ReadClientCursorPos();
    virtual TCursor ReadDragCursor(bool Accepted);
    virtual bool ReadImmediateStart() { return false; }
    virtual void DragAndDropFinished(bool /*Accepted*/) {}
    virtual void DragAndDropStarted() { DirtyStateChanged(); }
    virtual void DragAndDropMoved(const TPoint& P, bool& Accepted);
    virtual void DragAndDropEnded(bool Accepted);
    void SetDirty(bool Value);

private:
    TcxCanvas* FCanvas;
    TcxControl* FControl;
    bool FDirty = false;
};
using TcxDragAndDropObjectClass = TClass;

// ==== The base control

enum TcxControlBorderStyle { cxcbsNone, cxcbsDefault };
enum TcxKey { kAll, kArrows, kChars, kTab };
using TcxKeys = TSet<TcxKey>;
enum TcxDirection { dirNone, dirLeft, dirRight, dirUp, dirDown };

// Told when a control's font changes.
class IcxFontListener : public virtual IInterface {
    QV_INTERFACE(IcxFontListener, "{B144DD7E-0B27-439A-B908-FC3ACFE6A2D3}")
public:
    virtual void Changed(TObject* Sender, TFont* AFont) = 0;
};

// An object that holds a control's mouse capture hears when it loses it.
class IcxMouseCaptureObject : public virtual IInterface {
    QV_INTERFACE(IcxMouseCaptureObject, "{ACB73657-6066-4564-9A3D-D4D0273AA82F}")
public:
    virtual void DoCancelMode() = 0;
};

// The library's popup-menu interface; no class of this system implements it, the routines
// fall back to the host's TPopupMenu.
class IcxPopupMenu : public virtual IInterface {
    QV_INTERFACE(IcxPopupMenu, "{61EEDA7D-88CC-45BF-8A00-5C25174D6501}")
public:
    virtual bool IsShortCutKey(TMessage& Message) = 0;
    virtual void Popup(Integer X, Integer Y) = 0;
};

// The library's drop-down-menu interface (the button control's menus).
class IcxDropDownMenu : public virtual IInterface {
    QV_INTERFACE(IcxDropDownMenu, "{E6DC09CE-3252-457B-B6D2-09D8335C2DED}")
public:
    virtual void DropDownMenuReserved1() = 0;
    virtual void DropDownMenuReserved2() = 0;
    virtual void Popup(Integer X, Integer Y, TPopupAlignment AAlignment, const TRect& AOwnerBounds) = 0;
};

class TcxControl : public TCustomControl,
                   public IcxScrollBarOwner,
                   public IdxGestureOwner,
                   public IdxGestureClient,
                   public IdxSystemInfoListener,
                   public IdxLocalizerListener,
                   public IcxLookAndFeelContainer {
    QV_CLASS(TcxControl, TCustomControl)
    explicit TcxControl(TComponent* AOwner);
    ~TcxControl() override;

    // ---- Public operations
    bool CanFocusEx();
    bool AcceptMousePosForClick(Integer X, Integer Y);
    bool IsMouseInPressedArea(Integer X, Integer Y);
    void InvalidateRect(const TRect& R, bool EraseBackground);
    void InvalidateRgn(TcxRegion* ARegion, bool EraseBackground);
    void InvalidateWithChildren();
    void UpdateWithChildren();
    void PostMouseMove();
    void PostMouseMove(TPoint AMousePos);
    void ScrollWindow(Integer DX, Integer DY, const TRect& AScrollRect);
    void BeginDragAndDrop();
    void FinishDragAndDrop(bool Accepted);
    void AddFontListener(IcxFontListener* AListener);
    void RemoveFontListener(IcxFontListener* AListener);
    void TranslationChanged() override {}
    void SystemInfoChanged(Cardinal AParameter) override;

    // ---- Properties
    TcxCanvas* ActiveCanvas();
    TRect Bounds() { return ReadBounds(); }
    TcxCanvas* Canvas() const { return FCanvas.get(); }
    TRect ClientBounds() { return ReadClientBounds(); }
    TcxControlBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TcxControlBorderStyle Value);
    TcxDragAndDropObject* DragAndDropObject();
    TcxDragAndDropObjectClass DragAndDropObjectClass() { return ReadDragAndDropObjectClass(); }
    void SetDragAndDropObjectClass(TcxDragAndDropObjectClass Value) { FDragAndDropObjectClass = Value; }
    TcxDragAndDropState DragAndDropState() const { return FDragAndDropState; }
    void SetDragAndDropState(TcxDragAndDropState Value);
    bool FocusOnClick() const { return FFocusOnClick; }
    void SetFocusOnClick(bool Value) { FFocusOnClick = Value; }
    bool IsDesigning() { return ReadIsDesigning(); }
    bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
    bool IsLoading() const { return ComponentState().Contains(csLoading); }
    bool IsFocused() { return ReadIsFocused(); }
    TcxKeys Keys() const { return FKeys; }
    void SetKeys(TcxKeys Value);
    TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
    void SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
    TObject* MouseCaptureObject() const { return FMouseCaptureObject; }
    void SetMouseCaptureObject(TObject* Value);
    TPoint MouseDownPos() const { return FMouseDownPos; }
    bool MouseButtonPressed() const { return FMouseButtonPressed; }
    // A TPopupMenu or a component with the library popup-menu interface; anything else is nil.
    TComponent* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TComponent* Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    Integer FontListenerCount() const { return static_cast<Integer>(FFontListenerList.size()); }

    const TNotifyEvent& OnFocusChanged() const { return FOnFocusChanged; }
    void SetOnFocusChanged(TNotifyEvent Value) { FOnFocusChanged = std::move(Value); }
    const TNotifyEvent& OnMouseEnter() const { return FOnMouseEnter; }
    void SetOnMouseEnter(TNotifyEvent Value) { FOnMouseEnter = std::move(Value); }
    const TNotifyEvent& OnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseLeave(TNotifyEvent Value) { FOnMouseLeave = std::move(Value); }

    // ---- Child components
    virtual void AddChildComponent(TcxControlChildComponent* AComponent);
    virtual void RemoveChildComponent(TcxControlChildComponent* AComponent);

    // ---- Interfaces
    TWinControl* GetOwnerControl() override { return this; }
    TcxLookAndFeel* GetOwnerLookAndFeel() override { return ReadScrollBarsLookAndFeel(); }
    TcxLookAndFeel* GetLookAndFeel() override { return ReadContainerLookAndFeel(); }
    IdxGestureClient* GetGestureClient(const TPoint& APoint) override { return ReadGestureClient(APoint); }
    HWND GetHandle() override { return ReadGestureHandle(); }
    bool IsGestureTarget(HWND AWnd) override { return IsGestureWindow(AWnd); }
    TPoint ScreenToClient(TPoint P) override { return TControl::ScreenToClient(P); }
    bool AllowGesture(Integer AGestureId) override { return IsGestureAllowed(AGestureId); }
    bool AllowPan(TScrollBarKind AScrollKind) override { return IsPrimaryPanDirection(AScrollKind); }
    void BeginGestureScroll(TPoint APos) override { ResetGestureScrollDelta(APos); }
    void EndGestureScroll() override { EndGestureScrollStep(); }
    void GestureScroll(Integer ADeltaX, Integer ADeltaY) override { ScrollByGesture(ADeltaX, ADeltaY); }
    TInteractiveGestureOptions GetPanOptions() override {
        return dxPanFlagsToGestureOptions(static_cast<DWORD>(ReadGesturePanOptions()));
    }
    bool IsPanArea(const TPoint& APoint) override;
    bool NeedPanningFeedback(TScrollBarKind AScrollKind) override { return NeedsPanFeedback(AScrollKind); }

    // Which scroll bars are showing; the scroll-bar binding answers these.
    virtual bool IsHorzScrollBarVisible() { return false; }
    virtual bool IsVertScrollBarVisible() { return false; }
    virtual Integer HScrollBarHeight() { return GetSystemMetrics(SM_CYHSCROLL); }
    virtual Integer VScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

protected:
    // ---- Gestures
    virtual void ResetGestureScrollDelta(TPoint) { FGestureAccumulatedDelta = {0, 0}; }
    virtual bool UseScrollDataForGestures() { return false; }
    virtual void CheckGestureOverpan(TScrollBarKind Kind, Integer NewPos, Integer MinPos, Integer MaxPos,
                                     Integer DeltaX, Integer DeltaY);
    virtual void SetGestureScrollPos(TScrollBarKind Kind, Integer Pos);
    virtual void EndGestureScrollStep() {}
    virtual TInteractiveGestures ReadDefaultInteractiveGestures();
    virtual TInteractiveGestureOptions ReadDefaultInteractiveGestureOptions();
    virtual void ScrollByGesture(Integer, Integer) {}
    virtual bool IsDefaultGesture(Integer GestureId) { return GestureId == 4 || GestureId == 7; }
    virtual bool HandleGestureMessage(TMessage& Message) { return FGestureHelper->HandleMessage(Message); }
    virtual bool IsGesturePanning() { return FGestureHelper->IsPanning(); }
    virtual bool CanPanByScrollBar(TScrollBarKind) { return true; }
    virtual Integer ReadPanOptions() { return 31; }
    virtual void PanWithoutScrollBar(TScrollBarKind, Integer) {}
    virtual bool IsGestureAllowed(Integer GestureId);
    virtual bool IsPrimaryPanDirection(TScrollBarKind) { return true; }
    virtual Integer ReadGesturePanOptions();
    virtual bool NeedsPanFeedback(TScrollBarKind) { return true; }
    virtual IdxGestureClient* ReadGestureClient(const TPoint&) { return this; }
    virtual HWND ReadGestureHandle() { return Handle(); }
    virtual bool IsGestureWindow(HWND AHandle) { return HandleAllocated() && AHandle == handle_; }
    void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;

    // ---- Menus and keys
    virtual bool ShowPopupMenu(TComponent* AMenu, Integer X, Integer Y);
    virtual bool IsShortCutKey(TMessage& Message);
    virtual void NotifyDesignerModified();
    // Shows the context menu unless OnContextPopup handled it; MousePos in client coordinates,
    // (-1, -1) for the menu key.
    virtual void DoContextPopup(TPoint MousePos, bool& Handled);

    // ---- Painting
    virtual bool IsDoubleBufferedPaint();
    virtual void EraseBackgroundOnDC(HDC DC);
    virtual void DrawControlBackground(TcxCanvas* ACanvas, const TRect& R);
    virtual void DrawNonClientArea(TcxCanvas*) {}
    virtual void DrawControl();
    virtual void DrawBorder(TcxCanvas* ACanvas);
    virtual void DrawScrollBars(TcxCanvas*) {}
    virtual Integer ReadBorderSize();
    virtual TRect ReadBounds();
    virtual TRect ReadClientBounds();
    virtual void ReadNonClientMargins(TRect& R) { R = TRect{}; }
    virtual bool KeepBufferedPaintAlpha() { return false; }
    virtual void ClipToClientBounds();
    virtual bool CanUseBufferedPaint() { return true; }
    virtual bool NeedsEraseBackground() { return IsTransparentBackground(); }
    virtual bool HasCustomNonClientArea() { return false; }
    virtual bool IsTransparentBackground();
    virtual bool NeedsFullRepaint() { return false; }
    virtual void ParentBackgroundChanged() {}
    void Paint() override;
    void PaintWindow(HDC DC) override;
    // The paint of a window message: on the message's device context or on BeginPaint.
    void ControlPaintHandler(TMessage& Message);

    // ---- Mouse
    virtual void AfterMouseButtonDown(TMouseButton, Integer, Integer) {}
    virtual void MouseDownStep(TMouseButton, TShiftState, Integer, Integer) {}
    virtual void FinishMouseAction();
    virtual TCursor ReadCursorAt(Integer X, Integer Y);
    virtual bool ReadIsDesigning() { return ComponentState().Contains(csDesigning); }
    virtual bool ReadIsFocused() { return Focused(); }
    virtual bool CanFocusOnClick();
    virtual bool CanFocusOnMouseDown(Integer, Integer) { return CanFocusOnClick(); }
    virtual bool CorrectMouseDownPos() { return true; }
    virtual bool IsPointOnScrollBars(const TPoint&) { return false; }
    virtual bool ScrollBarsHoldCapture() { return false; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

    // ---- Look and feel
    virtual TcxLookAndFeel* ReadContainerLookAndFeel() { return FLookAndFeel.get(); }
    virtual TcxLookAndFeel* ReadScrollBarsLookAndFeel() { return FLookAndFeel.get(); }
    virtual TcxCustomLookAndFeelPainter* ReadPainter() { return FLookAndFeel->Painter(); }
    virtual void LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {}

    // ---- Scroll bars (laid out by the scroll-bar binding)
    virtual void UpdateScrollBars() {}
    virtual void HandleScroll(TScrollBarKind, WORD, Integer&) {}

    // ---- Library drag and drop
    virtual bool CancelDragOnCaptureLoss() { return true; }
    virtual TcxDragAndDropObject* CreateDragAndDropObject();
    virtual TcxDragAndDropObjectClass ReadDragAndDropObjectClass();
    virtual bool CanStartDragAndDrop(const TPoint&) { return false; }
    virtual void DragAndDropStep(const TPoint& P, bool& Accepted);
    virtual void EndDragAndDrop(bool Accepted);

    // ---- Message-dispatched operations
    virtual void CancelMouseOperation();
    virtual bool AllowDesignHitTest(Integer X, Integer Y, TShiftState Shift);
    virtual void DoMouseEnter(TControl* AControl);
    virtual void DoMouseLeave(TControl* AControl);
    virtual void FocusEntered() {}
    virtual void FocusLeft() {}
    virtual bool WantsFocus() { return true; }
    virtual void BoundsChanged();
    virtual void ColorChanged() {}
    virtual void CursorChanged() {}
    virtual void FocusChanged();
    using TCustomControl::FontChanged;
    virtual void FontChanged();
    virtual void TextChanged() {}
    virtual void VisibleChanged() {}
    virtual bool ProceedWithoutFocus() { return false; }

    // ---- Framework overrides
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void DestroyWindowHandle() override;
    void Resize() override;
    void WMCancelMode(TMessage& Message) override;
    void WMContextMenu(TMessage& Message) override;
    void WMEraseBkgnd(TMessage& Message) override;
    void WMPaint(TMessage& Message) override;
    void WMSetCursor(TMessage& Message) override;
    void CNKeyDown(TMessage& Message) override;
    void CMInvalidate(TMessage& Message) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;

    TRect FBounds;

private:
    void WMGetDlgCode(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMPrint(TMessage& Message);
    void CMCursorChanged(TMessage& Message);
    void CMDesignHitTest(TMessage& Message);
    void CNSysKeyDown(TMessage& Message);
    void LookAndFeelChangeHandler(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues);
    // A mouse message's client point; a control too large for 16-bit coordinates asks the cursor.
    TPoint MousePosOf(const TMessage& Message);
    bool BypassesFrameworkPress(const TMessage& Message);
    void DispatchPressDirectly(TMessage& Message);
    void NotifyAfterMessage(const TMessage& Message);
    bool FocusOnMouseDown(Integer& X, Integer& Y);
    void StartLibraryDragOnPress(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    bool SendDialogKeyToForm(TMessage& Message);
    bool IsChildKeyTaken(TMessage& Message);
    void PaintNonClientFrame(HDC DC);
    void PaintCopyNonClientArea(HDC DC);
    void InvalidateTransparentChildren();

    std::unique_ptr<TcxScreenCanvas> FActiveCanvas;
    TcxControlBorderStyle FBorderStyle = cxcbsDefault;
    std::unique_ptr<TcxControlCanvas> FCanvas;
    bool FCreatingWindow = false;
    std::unique_ptr<TcxDragAndDropObject> FDragAndDropObject;
    TcxDragAndDropObjectClass FDragAndDropObjectClass = nullptr;
    TCursor FDragAndDropPrevCursor = crDefault;
    TcxDragAndDropState FDragAndDropState = ddsNone;
    bool FFinishingDragAndDrop = false;
    bool FFocusOnClick = true;
    std::vector<IcxFontListener*> FFontListenerList;
    std::unique_ptr<TdxGestureHelper> FGestureHelper;
    TPoint FGestureAccumulatedDelta;
    TcxKeys FKeys;
    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
    bool FMouseButtonPressed = false;
    TObject* FMouseCaptureObject = nullptr;
    TPoint FMouseDownPos;
    TComponent* FPopupMenu = nullptr;
    TScrollStyle FScrollBars = ssBoth;
    // Children that name this control; they forget it when it goes.
    std::vector<TcxControlChildComponent*> FChildComponents;
    TNotifyEvent FOnFocusChanged, FOnMouseEnter, FOnMouseLeave;
};


// ==== Popup window, drag image and size frame

enum TcxPopupAlignHorz { pahLeft, pahCenter, pahRight };
enum TcxPopupAlignVert { pavTop, pavCenter, pavBottom };
enum TcxPopupDirection { pdHorizontal, pdVertical };

// A borderless stay-on-top form popped up beside or below/above an owner rectangle, flipped to
// the side with room, kept in the work area and closed when it or the application loses the
// activation.
class TcxPopupWindow : public TForm {
    QV_CLASS(TcxPopupWindow, TForm)
    TcxPopupWindow();
    ~TcxPopupWindow() override;

    virtual void Popup();
    virtual void CloseUp();

    bool Adjustable() const { return FAdjustable; }
    void SetAdjustable(bool Value) { FAdjustable = Value; }
    TcxPopupAlignHorz AlignHorz() const { return FAlignHorz; }
    void SetAlignHorz(TcxPopupAlignHorz Value) { FAlignHorz = Value; }
    TcxPopupAlignVert AlignVert() const { return FAlignVert; }
    void SetAlignVert(TcxPopupAlignVert Value) { FAlignVert = Value; }
    Integer BorderSpace() const { return FBorderSpace; }
    // Both setters first move the children back by the current offsets.
    void SetBorderSpace(Integer Value);
    TcxPopupBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TcxPopupBorderStyle Value);
    TcxPopupDirection Direction() const { return FDirection; }
    void SetDirection(TcxPopupDirection Value) { FDirection = Value; }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value) { FFrameColor = Value; }
    // In OwnerParent's client coordinates; OwnerParent is set before the popup is placed.
    TRect OwnerBounds() const { return FOwnerBounds; }
    void SetOwnerBounds(const TRect& Value) { FOwnerBounds = Value; }
    TControl* OwnerParent() const { return FOwnerParent; }
    void SetOwnerParent(TControl* Value) { FOwnerParent = Value; }
    TRect ClientBounds() { return ReadPopupClientBounds(); }
    TRect OwnerScreenBounds() { return ReadOwnerScreenBounds(); }
    TcxCanvas* cxCanvas() const { return FCanvas.get(); }
    // Where Popup places the window.
    TPoint PopupPosition() {
        TPoint p;
        CalculatePopupPosition(p);
        return p;
    }

protected:
    virtual void CalculatePopupPosition(TPoint& APosition);
    virtual void AdjustPopupSize();
    virtual Integer ReadBorderOffset(TcxBorder ASide);
    virtual TRect ReadPopupClientBounds();
    virtual Integer ReadPopupBorderWidth(TcxBorder ASide);
    virtual TRect ReadOwnerScreenBounds();
    virtual void InitPopup();
    virtual void DrawPopupFrame();
    virtual void PopupVisibilityChanged() {}
    void Paint() override;
    void Deactivate() override;
    void WMActivate(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;

private:
    void MoveChildren(Integer DX, Integer DY);

    bool FAdjustable = true;
    TcxPopupAlignHorz FAlignHorz = pahLeft;
    TcxPopupAlignVert FAlignVert = pavBottom;
    Integer FBorderSpace = 0;
    TcxPopupBorderStyle FBorderStyle = pbsNone;
    std::unique_ptr<TcxCanvas> FCanvas;
    TcxPopupDirection FDirection = pdVertical;
    TColor FFrameColor = clWindowText;
    TRect FOwnerBounds;
    TControl* FOwnerParent = nullptr;
    HWND FPrevActiveWindow = nullptr;
};

// A window that follows the mouse during a drag, half transparent, letting mouse input through.
class TcxCustomDragImage : public TcxPopupWindow {
    QV_CLASS(TcxCustomDragImage, TcxPopupWindow)
    TcxCustomDragImage();
    ~TcxCustomDragImage() override;

    // Takes the source's size; the grip point keeps its place under the pointer.
    void Init(const TRect& ASourceBounds, const TPoint& ASourcePoint);
    void MoveTo(const TPoint& APosition);
    void Show(Integer ACmdShow = SW_SHOWNA);
    void Hide();
    bool AlphaBlended() const;
    bool IsVisible();
    void SetVisible(bool Value);
    TPoint PositionOffset() const { return FPositionOffset; }
    void SetPositionOffset(const TPoint& Value) { FPositionOffset = Value; }

protected:
    virtual bool CanBeSkinned() { return false; }
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;

private:
    TPoint FPositionOffset;
};

// A hatched ring showing a rectangle being resized.
class TcxSizeFrame : public TcxCustomDragImage {
    QV_CLASS(TcxSizeFrame, TcxCustomDragImage)
    explicit TcxSizeFrame(Integer AFrameWidth = 4);
    ~TcxSizeFrame() override;

    void DrawSizeFrame(const TRect& ARect);
    // ARegion in window coordinates; the frame keeps a copy.
    void DrawSizeFrame(const TRect& ARect, TcxRegion* ARegion);
    bool FillSelection() const { return FFillSelection; }
    void SetFillSelection(bool Value) { FFillSelection = Value; }
    Integer FrameWidth() const { return FFrameWidth; }
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

protected:
    void Paint() override;

private:
    void MakeRing();
    void ApplyRegion();

    bool FFillSelection = false;
    Integer FFrameWidth;
    std::unique_ptr<TcxRegion> FRegion;
    std::unique_ptr<TBitmap> FHatch;
};

// ==== Painting routines

bool UseUpdateRegionForPaint(TWinControl* AControl, TcxRegion* ARegion);
void PaintWindowBuffered(HWND AWindow, bool AKeepAlpha);
void PaintWindowDoubleBuffered(TWinControl* AControl);
bool IsControlOnGlass(TWinControl* AControl);
// Nothing is drawn without desktop composition; the answer tells whether the text was drawn.
bool DrawTextOnGlass(HDC DC, const String& AText, TFont* AFont, bool ACopyBackground, Integer AGlowSize,
                     UINT AFlags, TColor AColor, const TRect& R);

// ==== Window and control routines

bool CanAllocateControlHandle(TWinControl* AControl);
bool HasChildWindowStyle(HWND AWnd);
bool IsSameOrChildWindow(HWND AParentWnd, HWND AWnd);
bool IsWindowChainEnabled(HWND AWnd);
TWinControl* FindFrameworkControl(HWND AWnd);
TComponent* FindComponentOfClass(TComponent* AParentComponent, TClass AClass);
TPoint ControlClientToParent(TControl* AControl, const TPoint& P, TWinControl* AParent);
bool IsThemingActive();

// ==== Mouse and keyboard routines

TPoint SafeGetCursorPos();
WPARAM GetAsyncMouseKeys();
WPARAM ShiftStateToMouseKeys(TShiftState AShift);
bool ShiftStateIsEmpty(TShiftState AShift);
bool IsLeftButtonOnly(TShiftState AShift, bool ACanIncludeDoubleClick);
bool IsCtrlKeyDown();
UINT GetDoubleClickInterval();
bool IsInDragThreshold(const TPoint& AMouseDownPos, Integer X, Integer Y);
Word TranslateEditKey(Word AKey);
// AKind 1 also takes the decimal separator, 2 the separator and e or E.
bool IsNumericInputChar(Char ACh, Integer AKind);
bool IsNonControlChar(Char ACh);
bool IsNonTextKey(Word AKey);

// ==== Work-area routines

TRect GetMonitorWorkAreaAtPoint(const TPoint& P);
TRect WorkAreaOfMonitor(HMONITOR AMonitor);
void MoveRectIntoWorkArea(TRect& R, const TPoint& P);

// ==== Popup-menu routines

bool SupportsPopupMenu(TComponent* AComponent);
bool IsPopupMenuShortCut(TComponent* AComponent, TMessage& Message);
bool ShowPopupMenuAt(TControl* AControl, TComponent* AMenu, Integer X, Integer Y);
Integer CalculatePopupMenuHeight(TPopupMenu* AMenu);
bool ShowDropDownMenu(TWinControl* AButton, TComponent* AMenu, const TRect& AButtonRect,
                      TPopupAlignment AAlignment);

// ==== Designer

// Tells the form designer that the component's form changed; only at design time and never
// while the component or a parent control is loading, writing or being destroyed.
void NotifyDesignerOfChange(TComponent* AComponent);
// The design-time service that hears of modified forms (ARoot the form); none at run time.
using TcxDesignerModifiedProc = std::function<void(TComponent* ARoot)>;
void SetDesignerModifiedProc(TcxDesignerModifiedProc AProc);

// ==== Unit start-up and shut-down

void cxControlsInitialization();
void cxControlsFinalization();
