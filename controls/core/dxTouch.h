#pragma once
// Touch gestures for the library's controls: panning scrolls them (with inertia and the
// system's over-pan feedback at the ends of the range), zooming and rotating reach clients
// that support them, and gestures a control does not take go on to its parents. Also the
// system's gesture and DPI functions bound by name, where each touch starts, and the DPI at
// which the user's desktop is scaled.

#include "platform/rtl/Interfaces.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Touch.h"
#include "platform/win/Gestures.h"

#include <vector>

class IdxGestureClient : public virtual IInterface {
    QV_INTERFACE(IdxGestureClient, "{3F5A7A2E-6C1B-4E8D-9B0F-2D4C6E8A1B35}")
public:
    virtual bool AllowGesture(Integer AGestureId) = 0;
    virtual bool AllowPan(TScrollBarKind AScrollKind) = 0;
    virtual void BeginGestureScroll(TPoint APos) = 0;
    virtual void EndGestureScroll() = 0;
    virtual void GestureScroll(Integer ADeltaX, Integer ADeltaY) = 0;
    virtual TInteractiveGestureOptions GetPanOptions() = 0;
    virtual bool IsPanArea(const TPoint& APoint) = 0;
    virtual bool NeedPanningFeedback(TScrollBarKind AScrollKind) = 0;
};

class IdxGestureOwner : public virtual IInterface {
    QV_INTERFACE(IdxGestureOwner, "{8C2E4B6A-1D3F-4A5B-8E7C-9F0A1B2C3D4E}")
public:
    // The client at a point of the owner's client area (nil for none).
    virtual IdxGestureClient* GetGestureClient(const TPoint& APoint) = 0;
    virtual HWND GetHandle() = 0;
    virtual bool IsGestureTarget(HWND AWnd) = 0;
    virtual TPoint ScreenToClient(TPoint P) = 0;
};

class IdxZoomClient : public virtual IInterface {
    QV_INTERFACE(IdxZoomClient, "{B3A0623E-D155-462F-B234-22E9CFC6BFBF}")
public:
    virtual void Zoom(Integer ADelta, bool& AHandled) = 0;
};

class IdxRotateClient : public virtual IInterface {
    QV_INTERFACE(IdxRotateClient, "{EAC9BA3A-C2C3-42E2-8CA8-8CEA85821CAE}")
public:
    virtual void Rotate(Double AAngle, bool& AHandled) = 0;
};

struct TdxGestureConfig {
    DWORD dwID = 0;
    DWORD dwWant = 0;
    DWORD dwBlock = 0;
};
using TdxGestureConfigs = std::vector<TdxGestureConfig>;

class TdxGestureHelper : public TObject {
    QV_CLASS(TdxGestureHelper, TObject)

    explicit TdxGestureHelper(IdxGestureOwner* AGestureOwner) : gestureOwner_(AGestureOwner) {}

    // True when the message was handled: WM_GESTURE always; WM_GESTURENOTIFY (which picks the
    // control under the touch) and WM_DESTROY (which ends a running pan) go on to the owner.
    bool HandleMessage(TMessage& Message);
    // The owner's gesture events: zoom, pan and rotate; others leave AHandled as it is.
    void DoGesture(const TGestureEventInfo& AEventInfo, bool& AHandled);
    // Narrows the pan options to what the client at the touch start serves.
    void CheckGestureOptions(TInteractiveGestures AGestures, TInteractiveGestureOptions& AOptions);
    // Scrolling code during a pan: a move at or past an end of the range is over-pan.
    void CheckOverpan(TScrollBarKind AScrollKind, Integer ANewDataPos, Integer AMinDataPos, Integer AMaxDataPos,
                      Integer ADeltaX, Integer ADeltaY);
    static void BlockAllGestures(HWND AHandle, TMessage& Message);

    bool IsPanning() const { return isPanning_; }
    TPoint OverPan() const { return overPan_; }
    TControl* TouchControl() const { return touchControl_; }

protected:
    virtual bool AllowGesture(Integer AGestureId);
    virtual bool AllowPan(TScrollBarKind AScrollKind);
    virtual HWND GetOwnerHandle();
    virtual TInteractiveGestureOptions GetPanOptions();
    virtual bool IsOwnerWindow(HWND AWnd);
    virtual bool IsPanArea(const TPoint& APoint);
    virtual bool NeedPanningFeedback(TScrollBarKind AScrollKind);
    virtual TPoint ScreenToClient(const TPoint& P);

private:
    void WMGesture(TMessage& Message);
    void WMGestureNotify();
    void FillEventInfo(const GESTUREINFO& AInfo, TControl* ATarget, TGestureEventInfo& AEventInfo);
    TControl* GestureTarget(Integer AGestureId);
    TPoint TouchStartPointForOwner();
    void DoPan(const TGestureEventInfo& AEventInfo);
    void DoZoom(const TGestureEventInfo& AEventInfo, bool& AHandled);
    void DoRotate(const TGestureEventInfo& AEventInfo, bool& AHandled);
    void BeginGestureScroll(const TPoint& APos);
    void EndGestureScroll();
    void ReduceOverPan(Integer& ADelta, LONG& AOverPan, TScrollBarKind AScrollKind);

    IdxGestureOwner* gestureOwner_;
    IdxGestureClient* gestureClient_ = nullptr;
    IdxGestureClient* gestureNotifyClient_ = nullptr;
    bool isPanning_ = false;
    bool isInertia_ = false;
    Integer lastDistance_ = 0;
    TPoint panPoint_;
    TPoint overPan_;
    TControl* touchControl_ = nullptr;
    TControl* notifyTouchControl_ = nullptr;
};

// Wrappers answering false when the system function is not bound.
bool dxSetGestureConfig(HWND AHandle, const TdxGestureConfigs& AConfigs);
bool dxPhysicalToLogicalPoint(HWND AHandle, TPoint& P);
bool dxIsProcessDPIAware();

// The system's pan flags (GC_PAN_WITH_*) and the host's interactive-gesture options.
TInteractiveGestureOptions dxPanFlagsToGestureOptions(DWORD AFlags);
DWORD dxGestureOptionsToPanFlags(TInteractiveGestureOptions AOptions);
// 3 zoom, 4 pan, 5 rotate, 6 two-finger tap, anything else press-and-tap.
TInteractiveGesture dxGestureIdToInteractiveGesture(DWORD AGestureId);

// Where the latest touch started, in screen coordinates.
TPoint dxTouchStartPoint();
// "AppliedDPI" of the current user's desktop window metrics, or the screen's DPI when the
// value is missing, zero or negative.
Integer dxAppliedDPI();
// Pan locations are rescaled (current / applied DPI) before Windows 8 for a process that is
// not DPI aware.
bool dxScalePanPoints();

void dxTouchInitialization();
void dxTouchFinalization();
