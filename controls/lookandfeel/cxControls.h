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
#include "platform/ui/ImgList.h"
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

// ==== Optional process-wide listeners
//
// Empty unless a unit installs one (a spell checker or an input recorder, say); whoever installs
// a listener takes it out again before freeing it.

// Told what the user does in an editor: its entry (with the inner control that takes the keys),
// each key press (with the character), and its exit or destruction.
class IcxEditorListener : public virtual IInterface {
    QV_INTERFACE(IcxEditorListener, "{8E2A41C7-5B0D-4F63-9C1E-3D7A6B2F0E94}")
public:
    virtual void EditorEntered(TWinControl* AEditor, TWinControl* AInnerControl) = 0;
    virtual void EditorKeyPressed(TWinControl* AEditor, Char AKey) = 0;
    virtual void EditorLeft(TWinControl* AEditor) = 0;
};

// Told the keys that go down and come up in the library's editors.
class IcxKeyboardListener : public virtual IInterface {
    QV_INTERFACE(IcxKeyboardListener, "{1F6C8B3D-7A24-4E95-B0D8-52C9E4A7F316}")
public:
    virtual void KeyDown(Word& Key, TShiftState Shift) = 0;
    virtual void KeyUp(Word& Key, TShiftState Shift) = 0;
};

IcxEditorListener* cxEditorListener();
void SetcxEditorListener(IcxEditorListener* AListener);
IcxKeyboardListener* cxKeyboardListener();
void SetcxKeyboardListener(IcxKeyboardListener* AListener);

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

// ==== Framework drag and drop

// The framework drag object of a library control: over an accepting target the copy-drag
// cursor while the control reports a copy (Ctrl held). It frees itself when the drag ends.
class TcxDragControlObject : public TDragControlObject {
    QV_CLASS(TcxDragControlObject, TDragControlObject)
    using TDragControlObject::TDragControlObject;

    TCursor GetDragCursor(bool Accepted, Integer X, Integer Y) override;
    void Finished(TObject* Target, Integer X, Integer Y, bool Accepted) override;
};

class TcxDragImageList : public TDragImageList {
    QV_CLASS(TcxDragImageList, TDragImageList)
    using TDragImageList::TDragImageList;
};

// How a press held on a window ended while waiting for a drag to begin.
enum TcxDragDetect { ddReleased, ddMovedOut, ddCancelled };
// Holds the capture on AWindow until the pointer leaves the square of twice the drag threshold
// around AScreenPoint (moved out), a button is released, or Escape or a lost capture cancels.
// Every message seen is dispatched, the one that ends the wait as well.
TcxDragDetect DetectDragStart(HWND AWindow, const TPoint& AScreenPoint);
// The framework drag object last seen over a library control, while it is over one.
TDragObject* GetDragObject();

// ==== The base control

enum TcxControlBorderStyle { cxcbsNone, cxcbsDefault };
enum TcxKey { kAll, kArrows, kChars, kTab };
using TcxKeys = TSet<TcxKey>;
enum TcxDirection { dirNone, dirLeft, dirRight, dirUp, dirDown };
enum TcxMouseWheelScrollingKind { mwskNone, mwskHorizontal, mwskVertical };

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

// ==== Control scroll bars

// The calculated parameters of one of a control's scroll bars, applied to the bar at the end of
// a layout pass.
class TcxScrollBarData : public TObject {
    QV_CLASS(TcxScrollBarData, TObject)
    TcxScrollBarData() = default;

    bool FAllowHide = false;
    bool FAllowShow = false;
    bool FEnabled = false;
    bool FIsValid = false;
    TScrollBarInc FLargeChange = 1;
    Integer FMax = 0;
    Integer FMin = 0;
    Integer FPageSize = 0;
    Integer FPosition = 0;
    TScrollBarInc FSmallChange = 1;
    bool FVisible = false;
};

// One of a control's scroll bars, a child window or drawn by the control itself.
class IcxControlScrollBar : public virtual IInterface {
    QV_INTERFACE(IcxControlScrollBar, "{5C2F5B27-7F53-4B6B-A0D2-3D9B5E8C1A62}")
public:
    virtual void ApplyData() = 0;
    virtual TControl* GetControl() = 0;
    virtual TRect GetBoundsRect() = 0;
    virtual TcxScrollBarData* GetData() = 0;
    virtual bool GetEnabled() = 0;
    virtual Integer GetHeight() = 0;
    virtual TScrollBarKind GetKind() = 0;
    virtual TScrollBarInc GetLargeChange() = 0;
    virtual Integer GetLeft() = 0;
    virtual Integer GetMax() = 0;
    virtual Integer GetMin() = 0;
    virtual Integer GetPageSize() = 0;
    virtual Integer GetPosition() = 0;
    virtual TScrollBarInc GetSmallChange() = 0;
    virtual Integer GetTop() = 0;
    virtual bool GetUnlimitedTracking() = 0;
    virtual bool GetVisible() = 0;
    virtual Integer GetWidth() = 0;
    virtual void SetBoundsRect(const TRect& Value) = 0;
    virtual void SetEnabled(bool Value) = 0;
    virtual void SetHeight(Integer Value) = 0;
    virtual void SetKind(TScrollBarKind Value) = 0;
    virtual void SetLargeChange(TScrollBarInc Value) = 0;
    virtual void SetLeft(Integer Value) = 0;
    virtual void SetMax(Integer Value) = 0;
    virtual void SetMin(Integer Value) = 0;
    virtual void SetPageSize(Integer Value) = 0;
    virtual void SetPosition(Integer Value) = 0;
    virtual void SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APageSize,
                                 bool ARedraw = true) = 0;
    virtual void SetSmallChange(TScrollBarInc Value) = 0;
    virtual void SetTop(Integer Value) = 0;
    virtual void SetUnlimitedTracking(bool Value) = 0;
    virtual void SetVisible(bool Value) = 0;
    virtual void SetWidth(Integer Value) = 0;
};

// A control's scroll bar as a child window of the control.
class TcxControlScrollBar : public TcxScrollBar, public IcxControlScrollBar {
    QV_CLASS(TcxControlScrollBar, TcxScrollBar)
    explicit TcxControlScrollBar(TComponent* AOwner);
    ~TcxControlScrollBar() override;

    void ApplyData() override;
    TControl* GetControl() override { return this; }
    TRect GetBoundsRect() override { return BoundsRect(); }
    TcxScrollBarData* GetData() override { return FData.get(); }
    bool GetEnabled() override { return Enabled(); }
    Integer GetHeight() override { return Height(); }
    TScrollBarKind GetKind() override { return Kind(); }
    TScrollBarInc GetLargeChange() override { return LargeChange(); }
    Integer GetLeft() override { return Left(); }
    Integer GetMax() override { return Max(); }
    Integer GetMin() override { return Min(); }
    Integer GetPageSize() override { return PageSize(); }
    Integer GetPosition() override { return Position(); }
    TScrollBarInc GetSmallChange() override { return SmallChange(); }
    Integer GetTop() override { return Top(); }
    bool GetUnlimitedTracking() override { return UnlimitedTracking(); }
    bool GetVisible() override { return Visible(); }
    Integer GetWidth() override { return Width(); }
    void SetBoundsRect(const TRect& Value) override { TControl::SetBoundsRect(Value); }
    void SetEnabled(bool Value) override { TcxScrollBar::SetEnabled(Value); }
    void SetHeight(Integer Value) override { TcxScrollBar::SetHeight(Value); }
    void SetKind(TScrollBarKind Value) override { TcxScrollBar::SetKind(Value); }
    void SetLargeChange(TScrollBarInc Value) override { TcxScrollBar::SetLargeChange(Value); }
    void SetLeft(Integer Value) override { TcxScrollBar::SetLeft(Value); }
    void SetMax(Integer Value) override { TcxScrollBar::SetMax(Value); }
    void SetMin(Integer Value) override { TcxScrollBar::SetMin(Value); }
    void SetPageSize(Integer Value) override { TcxScrollBar::SetPageSize(Value); }
    void SetPosition(Integer Value) override { TcxScrollBar::SetPosition(Value); }
    void SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APageSize,
                         bool ARedraw = true) override {
        TcxScrollBar::SetScrollParams(AMin, AMax, APosition, APageSize, ARedraw);
    }
    void SetSmallChange(TScrollBarInc Value) override { TcxScrollBar::SetSmallChange(Value); }
    void SetTop(Integer Value) override { TcxScrollBar::SetTop(Value); }
    void SetUnlimitedTracking(bool Value) override { TcxScrollBar::SetUnlimitedTracking(Value); }
    void SetVisible(bool Value) override { TcxScrollBar::SetVisible(Value); }
    void SetWidth(Integer Value) override { TcxScrollBar::SetWidth(Value); }
    // Always to the top of its siblings, so the control's own children never cover it.
    void BringToFront() override;

protected:
    void Dispatch(TMessage& Message) override;

private:
    void FocusParentOnPress();

    std::unique_ptr<TcxScrollBarData> FData;
};

// A control's scroll bar drawn by the control on its own surface.
class TcxControlScrollBarHelper : public TcxScrollBarHelper, public IcxControlScrollBar {
    QV_CLASS(TcxControlScrollBarHelper, TcxScrollBarHelper)
    explicit TcxControlScrollBarHelper(TObject* AOwner);
    ~TcxControlScrollBarHelper() override;

    void ApplyData() override;
    TControl* GetControl() override { return nullptr; }
    TRect GetBoundsRect() override { return BoundsRect(); }
    TcxScrollBarData* GetData() override { return FData.get(); }
    bool GetEnabled() override { return Enabled(); }
    Integer GetHeight() override { return BoundsRect().Height(); }
    TScrollBarKind GetKind() override { return Kind(); }
    TScrollBarInc GetLargeChange() override { return LargeChange(); }
    Integer GetLeft() override { return BoundsRect().Left; }
    Integer GetMax() override { return Max(); }
    Integer GetMin() override { return Min(); }
    Integer GetPageSize() override { return PageSize(); }
    Integer GetPosition() override { return Position(); }
    TScrollBarInc GetSmallChange() override { return SmallChange(); }
    Integer GetTop() override { return BoundsRect().Top; }
    bool GetUnlimitedTracking() override { return UnlimitedTracking(); }
    bool GetVisible() override { return Visible(); }
    Integer GetWidth() override { return BoundsRect().Width(); }
    void SetBoundsRect(const TRect& Value) override { TcxScrollBarHelper::SetBoundsRect(Value); }
    void SetEnabled(bool Value) override { TcxScrollBarHelper::SetEnabled(Value); }
    void SetHeight(Integer Value) override;
    void SetKind(TScrollBarKind Value) override { TcxScrollBarHelper::SetKind(Value); }
    void SetLargeChange(TScrollBarInc Value) override { TcxScrollBarHelper::SetLargeChange(Value); }
    void SetLeft(Integer Value) override;
    void SetMax(Integer Value) override { TcxScrollBarHelper::SetMax(Value); }
    void SetMin(Integer Value) override { TcxScrollBarHelper::SetMin(Value); }
    void SetPageSize(Integer Value) override { TcxScrollBarHelper::SetPageSize(Value); }
    void SetPosition(Integer Value) override { TcxScrollBarHelper::SetPosition(Value); }
    void SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APageSize,
                         bool ARedraw = true) override {
        TcxScrollBarHelper::SetScrollParams(AMin, AMax, APosition, APageSize, ARedraw);
    }
    void SetSmallChange(TScrollBarInc Value) override { TcxScrollBarHelper::SetSmallChange(Value); }
    void SetTop(Integer Value) override;
    void SetUnlimitedTracking(bool Value) override { TcxScrollBarHelper::SetUnlimitedTracking(Value); }
    void SetVisible(bool Value) override { TcxScrollBarHelper::SetVisible(Value); }
    void SetWidth(Integer Value) override;
    void Repaint() override;

private:
    std::unique_ptr<TcxScrollBarData> FData;
};

// The corner between a control's two scroll bars.
class TcxSizeGrip : public TCustomControl {
    QV_CLASS(TcxSizeGrip, TCustomControl)
    explicit TcxSizeGrip(TComponent* AOwner);
    ~TcxSizeGrip() override;

    TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
    void BringToFront() override;

protected:
    void Paint() override;
    void Dispatch(TMessage& Message) override;

private:
    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
};

// Routes mouse input to the scroll bars a control draws itself.
class TcxControlScrollBarsManager : public TcxIUnknownObject,
                                    public IcxMouseTrackingArea {
    QV_CLASS(TcxControlScrollBarsManager, TcxIUnknownObject)
    explicit TcxControlScrollBarsManager(TcxControl* AOwner);
    ~TcxControlScrollBarsManager() override;

    // True when the message went to a drawn bar (or the size grip) and needs nothing more.
    bool HandleMessage(TMessage& Message);
    bool IsScrollBarsArea(const TPoint& APoint);
    void Paint(TcxCanvas* ACanvas);
    void RegisterScrollBar(TcxControlScrollBarHelper* AScrollBar);
    void UnRegisterScrollBar(TcxControlScrollBarHelper* AScrollBar);
    bool IsCapture() const { return FIsCapture; }
    TcxControlScrollBarHelper* HotScrollBar() const { return FHotScrollBar; }

    // IcxMouseTrackingArea
    void MouseLeftArea() override;
    bool IsPointInCaller(const TPoint& APoint) override;

private:
    TcxControlScrollBarHelper* ScrollBarAt(const TPoint& P);
    void SetHotScrollBar(TcxControlScrollBarHelper* Value);
    bool HandleMouseMove(const TPoint& P, TShiftState Shift);
    bool HandleMouseDown(const TPoint& P, TMouseButton Button, TShiftState Shift);
    bool HandleMouseUp(const TPoint& P, TMouseButton Button, TShiftState Shift);

    bool FIsCapture = false;
    TcxControlScrollBarHelper* FHotScrollBar = nullptr;
    TcxControl* FOwner;
    std::vector<TcxControlScrollBarHelper*> FScrollBars;
};

// A control's pair of scroll bars with the size grip between them.
class TcxControlCustomScrollBars : public TcxIUnknownObject {
    QV_CLASS(TcxControlCustomScrollBars, TcxIUnknownObject)
    using TCreateArg = TcxControl;
    explicit TcxControlCustomScrollBars(TcxControl* AOwner);
    ~TcxControlCustomScrollBars() override;

    virtual void ApplyScrollBarsData();
    virtual void ArrangeZOrder() {}
    // True when the bar's thickness had to follow the system's.
    virtual bool CheckScrollBarSize(TScrollBarKind) { return false; }
    virtual void SetSizeGripVisible(bool Value) = 0;
    virtual IcxControlScrollBar* ScrollBarOfKind(TScrollBarKind Kind);
    virtual void InitScrollBarWindows() {}
    virtual bool IsOwnControl(TControl*) { return false; }
    virtual bool IsScrollBarVisible(TScrollBarKind Kind);
    virtual bool IsSizeGripPoint(const TPoint&) { return false; }
    virtual void SetScrollBarsBounds() {}
    virtual void UpdateWindowsState() {}
    virtual void Invalidate() {}
    virtual void DrawSizeGrip(TcxCanvas*) {}

    TcxControl* Owner() const { return FOwner; }
    bool Calculating() const { return FCalculating; }
    void SetCalculating(bool Value) { FCalculating = Value; }
    TObject* HScrollBar() const { return FHScrollBar; }
    TObject* VScrollBar() const { return FVScrollBar; }
    TObject* SizeGrip() const { return FSizeGrip; }
    // The bars' OnScroll: one scroll request of the owner.
    void ScrollBarScroll(TObject* Sender, WORD ScrollCode, Integer& ScrollPos);

protected:
    virtual TObject* CreateScrollBar(TScrollBarKind Kind) = 0;
    virtual void CreateAllScrollBars();
    virtual TObject* CreateSizeGrip() = 0;
    virtual void DestroyAllScrollBars();
    // Called by the descendant's constructor, once its creating operations are in place.
    void Initialize() { CreateAllScrollBars(); }

    bool FCalculating = false;
    TcxControl* FOwner;
    TObject* FHScrollBar = nullptr;
    TObject* FSizeGrip = nullptr;
    TObject* FVScrollBar = nullptr;
};

// The scroll bars of every control of this system: child windows of the control.
class TcxControlWindowedScrollBars : public TcxControlCustomScrollBars {
    QV_CLASS(TcxControlWindowedScrollBars, TcxControlCustomScrollBars)
    explicit TcxControlWindowedScrollBars(TcxControl* AOwner);
    ~TcxControlWindowedScrollBars() override;

    void ArrangeZOrder() override;
    bool CheckScrollBarSize(TScrollBarKind Kind) override;
    void SetSizeGripVisible(bool Value) override;
    void InitScrollBarWindows() override;
    bool IsOwnControl(TControl* AControl) override;
    void SetScrollBarsBounds() override;
    void UpdateWindowsState() override;
    void Invalidate() override;

    TcxControlScrollBar* HScrollBarControl() const { return static_cast<TcxControlScrollBar*>(FHScrollBar); }
    TcxControlScrollBar* VScrollBarControl() const { return static_cast<TcxControlScrollBar*>(FVScrollBar); }
    TcxSizeGrip* SizeGripControl() const { return static_cast<TcxSizeGrip*>(FSizeGrip); }

protected:
    TObject* CreateScrollBar(TScrollBarKind Kind) override;
    TObject* CreateSizeGrip() override;
    void DestroyAllScrollBars() override;

private:
    std::vector<TWinControl*> VisibleWindows();
};


// The progress of one middle-button auto-scroll: where the pointer is against the anchor, which
// way and how fast to scroll, and the timer ticks between steps.
class TcxAutoScrollState {
public:
    static constexpr Integer kMaxSpeed = 12;
    // AOrigin and points on screen; AAnchorWidth the anchor picture's width.
    TcxAutoScrollState(const TPoint& AOrigin, bool AHasHorzScrollBar, bool AHasVertScrollBar, Integer AAnchorWidth,
                       const TSize& AScreenSize);
    void MoveTo(const TPoint& P);
    // Counts a tick of the 20 ms timer; true when this tick scrolls one step (every 13 - speed).
    bool Tick();
    TcxDirection Direction() const { return FDirection; }
    Integer Speed() const { return FSpeed; }
    TCursor Cursor() const;
    bool LeftNeutralZone() const { return FLeftNeutralZone; }

private:
    bool IsInNeutralZone(const TPoint& P) const;

    TPoint FOrigin;
    bool FHasHorz, FHasVert;
    Integer FAnchorWidth;
    TSize FScreenSize;
    TcxDirection FDirection = dirNone;
    Integer FSpeed = 0;
    Integer FTickCount = 0;
    bool FLeftNeutralZone = false;
};

// A control that scrolls by pixel positions over a content larger than its client area.
class IdxScrollingControl : public virtual IInterface {
    QV_INTERFACE(IdxScrollingControl, "{4A1E3C5B-9D2F-4F7A-8B61-2C7E0D9F3A14}")
public:
    virtual Integer ReadLeftPos() = 0;
    virtual void WriteLeftPos(Integer Value) = 0;
    virtual Integer ReadTopPos() = 0;
    virtual void WriteTopPos(Integer Value) = 0;
    virtual TSize ReadContentSize() = 0;
    virtual TcxControl* ReadControl() = 0;
};

// Scrolling of an IdxScrollingControl: positions run from 0 to content size minus client size.
class TdxScrollHelper {
public:
    static bool IsScrollDataValid(IdxScrollingControl* AControl);
    static void GestureScroll(IdxScrollingControl* AControl, Integer ADeltaX, Integer ADeltaY);
    static TSize GetClientSize(IdxScrollingControl* AControl);
    static void InitScrollBarsParameters(IdxScrollingControl* AControl);
    static void Scroll(IdxScrollingControl* AControl, TScrollBarKind AScrollBarKind, WORD AScrollCode,
                       Integer& AScrollPos);
    static void CheckPositions(IdxScrollingControl* AControl);
    static void SetPos(IdxScrollingControl* AControl, Integer X, Integer Y);
    static void SetLeftPos(IdxScrollingControl* AControl, Integer AValue);
    static void SetTopPos(IdxScrollingControl* AControl, Integer AValue);

private:
    // Writes the clamped position; false when it did not change.
    static bool WritePos(IdxScrollingControl* AControl, TScrollBarKind AKind, Integer AValue);
    static void Refresh(IdxScrollingControl* AControl);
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

    // ---- Scroll bars and scrolling
    // Fills the data of one bar inside ComputeScrollBarsParameters; AStep and APage are kept
    // to 1..32767, the bar's 16-bit line and page steps.
    void SetScrollBarInfo(TScrollBarKind AScrollBarKind, Integer AMin, Integer AMax, Integer AStep,
                          Integer APage, Integer APos, bool AAllowShow, bool AAllowHide);
    void LockScrollBars();
    void UnlockScrollBars();
    // One line towards ADirection through HandleScroll.
    virtual void ScrollContent(TcxDirection ADirection);
    IcxControlScrollBar* HScrollBar() { return GetHorzScrollBar(); }
    IcxControlScrollBar* VScrollBar() { return GetVertScrollBar(); }
    TcxControlCustomScrollBars* MainScrollBars() const { return FMainScrollBars.get(); }
    TcxControlScrollBarsManager* ScrollBarsManager() const { return FScrollBarsManager.get(); }
    bool IsScrollingContent() const { return FIsScrollingContent; }
    Integer ScrollBarsLockCount() const { return FScrollBarsLockCount; }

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
    // The touch settings are stored when they differ from the control's own defaults.
    bool IsTouchPropertyStored(TTouchProperty AProperty) const override;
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

    // ---- Framework drag and drop
    // Ctrl held, read from the asynchronous key state: the drag copies.
    virtual bool IsCopyDragDrop();
    void DoEndDrag(TObject* Target, Integer X, Integer Y) override;
    void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
    // The control's own images when it has any: made and filled on first use, kept until the
    // drag ends.
    TDragImageList* GetDragImages() override;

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

    virtual bool IsHorzScrollBarVisible();
    virtual bool IsVertScrollBarVisible();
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
    virtual void ScrollByGesture(Integer DeltaX, Integer DeltaY);
    virtual bool IsDefaultGesture(Integer GestureId) { return GestureId == 4 || GestureId == 7; }
    virtual bool HandleGestureMessage(TMessage& Message) { return FGestureHelper->HandleMessage(Message); }
    virtual bool IsGesturePanning() { return FGestureHelper->IsPanning(); }
    virtual bool CanPanByScrollBar(TScrollBarKind) { return true; }
    virtual Integer ReadPanOptions() { return 31; }
    virtual void PanWithoutScrollBar(TScrollBarKind, Integer) {}
    virtual bool IsGestureAllowed(Integer GestureId);
    virtual bool IsPrimaryPanDirection(TScrollBarKind Kind);
    virtual Integer ReadGesturePanOptions();
    virtual bool NeedsPanFeedback(TScrollBarKind) { return true; }
    virtual IdxGestureClient* ReadGestureClient(const TPoint&) { return this; }
    virtual HWND ReadGestureHandle() { return Handle(); }
    virtual bool IsGestureWindow(HWND AHandle) { return HandleAllocated() && AHandle == handle_; }
    void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;
    // The framework's answer narrowed by the gesture helper, which also learns the client under
    // the touch that a following pan scrolls.
    void DoGetGestureOptions(TInteractiveGestures& Gestures, TInteractiveGestureOptions& Options) override;

    // ---- Menus and keys
    virtual bool ShowPopupMenu(TComponent* AMenu, Integer X, Integer Y);
    // Whether a key on its way to the control is a shortcut, and if so runs it: at run time
    // the popup menus of the control and its parents, then the parent form's shortcuts; last
    // (also at design time) the application's (CM_APPKEYDOWN).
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
    virtual void DrawScrollBars(TcxCanvas* ACanvas);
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
    virtual void AfterMouseButtonDown(TMouseButton Button, Integer X, Integer Y);
    virtual void MouseDownStep(TMouseButton, TShiftState, Integer, Integer) {}
    virtual void FinishMouseAction();
    virtual TCursor ReadCursorAt(Integer X, Integer Y);
    virtual bool ReadIsDesigning() { return ComponentState().Contains(csDesigning); }
    virtual bool ReadIsFocused() { return Focused(); }
    virtual bool CanFocusOnClick();
    virtual bool CanFocusOnMouseDown(Integer, Integer) { return CanFocusOnClick(); }
    virtual bool CorrectMouseDownPos() { return true; }
    virtual bool IsPointOnScrollBars(const TPoint& P);
    virtual bool IsPointOnSizeGrip(const TPoint& P);
    virtual bool ScrollBarsHoldCapture();
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

    // ---- Look and feel
    virtual TcxLookAndFeel* ReadContainerLookAndFeel() { return FLookAndFeel.get(); }
    virtual TcxLookAndFeel* ReadScrollBarsLookAndFeel() { return FLookAndFeel.get(); }
    virtual TcxCustomLookAndFeelPainter* ReadPainter() { return FLookAndFeel->Painter(); }
    virtual void LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {}

    // ---- Scroll bars
    virtual void BringScrollBarsToFront();
    virtual TClass ReadMainScrollBarsClass();
    virtual TcxMouseWheelScrollingKind ReadMouseWheelScrollingKind();
    virtual TClass ReadScrollBarClass(TScrollBarKind Kind);
    virtual TClass ReadSizeGripClass();
    virtual void InitScrollBarControls();
    virtual bool CanFocusOnScrollBarClick(TControl*) { return CanFocusOnClick(); }
    virtual bool IsScrollBarControl(TControl* AControl);
    virtual bool CanScrollWithoutScrollBars(TcxDirection) { return false; }
    virtual bool CanUpdateScrollBars() { return UsesScrollBars(); }
    virtual void CalculateScrollBars();
    virtual void ReadHScrollBarBounds(TRect& R);
    virtual void ReadSizeGripBounds(TRect& R);
    virtual TScrollStyle ReadScrollBarsToCheck() { return ssBoth; }
    virtual void ReadVScrollBarBounds(TRect& R);
    // Descendants describe their ranges here with SetScrollBarInfo.
    virtual void ComputeScrollBarsParameters() {}
    virtual bool CanExpandScrollPage(TScrollBarKind) { return false; }
    virtual bool NeedsSizeGrip() { return IsHorzScrollBarVisible() && IsVertScrollBarVisible(); }
    virtual bool UsesScrollBars() { return true; }
    virtual bool NeedsScrollBarsOnTop() { return !IsDesigning(); }
    virtual void LayOutScrollBars();
    virtual void UpdateScrollBarControls();
    virtual void UpdateScrollBars();
    // The one scroll request of bars, wheel, auto-scroll and panning; descendants scroll here.
    virtual void HandleScroll(TScrollBarKind, WORD, Integer&) {}
    IcxControlScrollBar* GetHorzScrollBar();
    IcxControlScrollBar* GetVertScrollBar();
    void SetScrollBars(TScrollStyle Value);
    void CreateWnd() override;

    // ---- Library drag and drop
    virtual bool CancelDragOnCaptureLoss() { return true; }
    virtual TcxDragAndDropObject* CreateDragAndDropObject();
    virtual TcxDragAndDropObjectClass ReadDragAndDropObjectClass();
    virtual bool CanStartDragAndDrop(const TPoint&) { return false; }
    virtual void DragAndDropStep(const TPoint& P, bool& Accepted);
    virtual void EndDragAndDrop(bool Accepted);

    // ---- Framework drag and drop
    virtual bool CanBeginFrameworkDrag(Integer, Integer) { return FDragAndDropState == ddsNone; }
    virtual bool AllowDesignTimeDrag(Integer, Integer) { return true; }
    virtual TClass ReadDragObjectClass();
    // False stops the drag before it begins.
    virtual bool StartDrag(TDragObject*) { return true; }
    virtual bool HasDragImages() { return false; }
    virtual TClass ReadDragImagesClass();
    virtual void ReadDragImagesSize(TSize& ASize) { ASize = {0, 0}; }
    virtual void DrawDragImage(TcxCanvas*, const TRect&) {}
    virtual void InitDragImages(TcxDragImageList* AList);
    void DoStartDrag(TDragObject*& DragObject) override;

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
    void StartFrameworkDragOnPress(Integer X, Integer Y);
    bool SendDialogKeyToForm(TMessage& Message);
    bool IsChildKeyTaken(TMessage& Message);
    void PaintNonClientFrame(HDC DC);
    void PaintCopyNonClientArea(HDC DC);
    void InvalidateTransparentChildren();
    friend class TcxControlScrollBar;
    friend class TcxControlScrollBarsManager;
    friend class TcxControlCustomScrollBars;
    friend class TcxControlWindowedScrollBars;
    void CreateMainScrollBars();
    void DestroyMainScrollBars();
    void CalculateScrollBarsVisibility();
    void ExpandScrollPages();
    void SettleScrollBarsVisibility(bool ANested);
    void DisableOscillatingScrollBar(IcxControlScrollBar* ABar, bool AInitialVisible);
    void RecheckScrollBarsSize();
    void DoGestureScrollStep(TScrollBarKind Kind, Integer DeltaX, Integer DeltaY);
    void AutoScrollContent();
    HWND CreateAutoScrollAnchor(const TPoint& AOrigin);
    friend class TdxScrollHelper;

    std::unique_ptr<TcxScreenCanvas> FActiveCanvas;
    TcxControlBorderStyle FBorderStyle = cxcbsDefault;
    std::unique_ptr<TcxControlCanvas> FCanvas;
    bool FCreatingWindow = false;
    std::unique_ptr<TcxDragAndDropObject> FDragAndDropObject;
    TcxDragAndDropObjectClass FDragAndDropObjectClass = nullptr;
    TCursor FDragAndDropPrevCursor = crDefault;
    TcxDragAndDropState FDragAndDropState = ddsNone;
    std::unique_ptr<TcxDragImageList> FDragImages;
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
    std::unique_ptr<TcxControlScrollBarsManager> FScrollBarsManager;
    std::unique_ptr<TcxControlCustomScrollBars> FMainScrollBars;
    Integer FScrollBarsLockCount = 0;
    bool FScrollBarsUpdateNeeded = false;
    bool FUpdatingScrollBars = false;
    bool FIsInitialScrollBarsParams = false;
    bool FInitialHScrollBarVisible = false;
    bool FInitialVScrollBarVisible = false;
    bool FIsScrollingContent = false;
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

// ==== Window-procedure chains and message blocking

// The procedure a blocked window calls for its one swallowed message.
LRESULT dxBlockingWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// One procedure of a window's chain.
class TcxWindowProcLinkedObject : public TcxDoublyLinkedObject {
    QV_CLASS(TcxWindowProcLinkedObject, TcxDoublyLinkedObject)
    explicit TcxWindowProcLinkedObject(TControl* AControl) : FControl(AControl) {}
    explicit TcxWindowProcLinkedObject(HWND AHandle) : FHandle(AHandle) {}

    // Passes the message to the procedure that was in place before this one was added.
    void DefaultProc(TMessage& Message);
    TControl* Control() const { return FControl; }
    HWND Handle() const { return FHandle; }
    const TWndMethod& WindowProc() const { return FWindowProc; }
    void SetWindowProc(TWndMethod Value) { FWindowProc = std::move(Value); }

private:
    TControl* FControl = nullptr;
    HWND FHandle = nullptr;
    TWndMethod FWindowProc;
};

// How a window's procedure is replaced by a chain and given back.
class TcxSubclassingHelper : public TObject {
    QV_CLASS(TcxSubclassingHelper, TObject)
    TcxSubclassingHelper() = default;

    virtual TcxWindowProcLinkedObject* NewLinkedObject() = 0;
    // Gives the initial procedure back only while the chain's own is the one installed.
    virtual void RestoreWindowProc() = 0;
    virtual void ReplaceWindowProc(TWndMethod AProc) = 0;
    // Whether the chain's procedure is the one the window calls now.
    virtual bool IsInstalled() = 0;
    // Whether the control or window still exists.
    virtual bool IsTargetAlive() = 0;
    const TWndMethod& DefaultWindowProc() const { return FDefaultWindowProc; }

protected:
    TWndMethod FDefaultWindowProc;
};

// Through a framework control's WindowProc.
class TcxVCLSubclassingHelper : public TcxSubclassingHelper {
    QV_CLASS(TcxVCLSubclassingHelper, TcxSubclassingHelper)
    explicit TcxVCLSubclassingHelper(TControl* AControl);
    ~TcxVCLSubclassingHelper() override;

    TcxWindowProcLinkedObject* NewLinkedObject() override;
    void RestoreWindowProc() override;
    void ReplaceWindowProc(TWndMethod AProc) override;
    bool IsInstalled() override;
    bool IsTargetAlive() override { return FControl != nullptr; }

private:
    // Nil once the control is gone.
    TControl* FControl;
    std::unique_ptr<TcxFreeNotificator> FControlWatcher;
};

// Through a plain window's procedure: one window procedure serves every subclassed window and
// finds its chain by the handle.
class TcxWin32SubclassingHelper : public TcxSubclassingHelper {
    QV_CLASS(TcxWin32SubclassingHelper, TcxSubclassingHelper)
    explicit TcxWin32SubclassingHelper(HWND AHandle);
    ~TcxWin32SubclassingHelper() override;

    TcxWindowProcLinkedObject* NewLinkedObject() override;
    void RestoreWindowProc() override;
    void ReplaceWindowProc(TWndMethod AProc) override;
    bool IsInstalled() override;
    bool IsTargetAlive() override { return IsWindow(FHandle); }
    // The procedure the chain calls for a message of the window.
    const TWndMethod& APIWndProc() const { return FAPIWndProc; }

private:
    WNDPROC FAPIDefaultWndProc = nullptr;
    TWndMethod FAPIWndProc;
    HWND FHandle;
};

// The chain of one window; its first element is the window's initial procedure.
class TcxWindowProcLinkedObjectList : public TcxDoublyLinkedObjectList {
    QV_CLASS(TcxWindowProcLinkedObjectList, TcxDoublyLinkedObjectList)
    explicit TcxWindowProcLinkedObjectList(TControl* AControl);
    explicit TcxWindowProcLinkedObjectList(HWND AHandle);
    ~TcxWindowProcLinkedObjectList() override;

    TControl* Control() const { return FControl; }
    HWND Handle() const { return FHandle; }
    TcxSubclassingHelper* Helper() const { return FHelper.get(); }
    // Runs the last-added procedure.
    void Dispatch(TMessage& Message);

protected:
    virtual void SubclassWindow();
    TcxDoublyLinkedObject* CreateItem() override { return FHelper->NewLinkedObject(); }

private:
    TControl* FControl = nullptr;
    HWND FHandle = nullptr;
    std::unique_ptr<TcxSubclassingHelper> FHelper;
};

class TcxWindowProcController : public TObject {
    QV_CLASS(TcxWindowProcController, TObject)
    TcxWindowProcController();
    ~TcxWindowProcController() override;

    // Nil for a nil control or a 0 handle; the caller keeps the element to remove it.
    TcxWindowProcLinkedObject* Add(TControl* AControl, TWndMethod AWndProc);
    TcxWindowProcLinkedObject* Add(HWND AHandle, TWndMethod AWndProc);
    // The last removal of a window gives back its initial procedure, unless someone else has
    // replaced the chain's since: the emptied chain then passes messages on to the initial one.
    void Remove(TcxWindowProcLinkedObject*& AWndProcObject);
    Integer ChainCount() const { return static_cast<Integer>(FWindowProcObjects.size()); }

private:
    TcxWindowProcLinkedObjectList* FindChain(TControl* AControl, HWND AHandle);
    // Emptied chains whose control or window has gone.
    void DropDeadChains();
    TcxWindowProcLinkedObject* AddToChain(TcxWindowProcLinkedObjectList* AChain, TWndMethod AWndProc);

    std::vector<std::unique_ptr<TcxWindowProcLinkedObjectList>> FWindowProcObjects;
};

// Nil once the unit's shut-down has begun.
TcxWindowProcController* GetWindowProcController();

// Pending messages of a window, locked message numbers, and a one-shot swallow of a window's
// next message.
class TdxMessagesController : public TObject {
    QV_CLASS(TdxMessagesController, TObject)
    TdxMessagesController();
    ~TdxMessagesController() override;

    bool IsMessageInQueue(HWND AWnd, UINT AMessage);
    // A maximum of 0 means the one message AMsgFilterMin. A WM_QUIT met on the way is posted
    // again, ends the removal and does not count.
    bool KillMessages(HWND AWnd, UINT AMsgFilterMin, UINT AMsgFilterMax = 0, bool AKillAllMessages = true);
    void LockMessages(std::initializer_list<UINT> AMessages);
    void UnlockMessages(std::initializer_list<UINT> AMessages);
    bool IsMessageLocked(UINT AMessage);
    // EdxException "dxLockMessage fails" while a block is pending.
    void BlockMessage(HWND AHandle);
    void BlockLockedMessage(HWND AHandle, UINT& AMessage);
    bool IsBlocking() const { return FOldWndProc != nullptr; }

protected:
    WNDPROC FOldWndProc = nullptr;

private:
    friend LRESULT dxBlockingWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    std::vector<UINT> FLockedMessages;
    HWND FBlockedWnd = nullptr;
};

// Nil once the unit's shut-down has begun.
TdxMessagesController* GetMessagesController();

// Installs a window procedure; answers the previous one.
WNDPROC SetWindowProcedure(HWND AWindow, WNDPROC AProcedure);
// AIndex 0 GWL_STYLE, 1 GWL_EXSTYLE; AOperation 0 sets, 1 adds and 2 clears the bits of AValue.
LONG_PTR ModifyWindowLong(HWND AWindow, LONG_PTR AValue, Integer AOperation, Integer AIndex);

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
