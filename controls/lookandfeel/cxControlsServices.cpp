// The control unit's process-wide services and its start-up and shut-down.
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxScrollBar.h"

#include "controls/core/dxUxTheme.h"
#include "platform/ui/Forms.h"
#include "platform/win/SystemInfo.h"

#include <algorithm>
#include <cstdio>

namespace {

// Owns the process-wide services. The getters create most of them on first use, and Finalized
// keeps them from being created again once shut-down has begun.
struct TcxControlsUnitState {
    bool Finalized = false;
    bool Started = false;
    std::unique_ptr<TdxSystemInfo> SystemInfo;
    std::unique_ptr<TcxMessageWindow> MessageWindow;
    std::unique_ptr<TcxSystemController> SystemController;
    // Holds at most one timer per caller; a timer's presence here is what makes its caller
    // tracked.
    std::vector<std::unique_ptr<TMouseTrackingTimer>> MouseTrackingTimers;
    Integer HourglassCount = 0;
    TCursor HourglassPrevCursor = crDefault;
    std::unique_ptr<TcxWindowProcController> WindowProcController;
    std::unique_ptr<TdxMessagesController> MessagesController;
};

TcxControlsUnitState& ControlsUnit() {
    // Built on the first call, so code that runs before cxControlsInitialization can use it too.
    static TcxControlsUnitState state;
    return state;
}

}  // namespace

// Returns null after finalization, so callers that can run during shut-down have to check. The
// other getters of this kind follow the same rule.
TcxWindowProcController* GetWindowProcController() {
    auto& unit = ControlsUnit();
    if (!unit.WindowProcController && !unit.Finalized)
        unit.WindowProcController = std::make_unique<TcxWindowProcController>();
    return unit.WindowProcController.get();
}

TdxMessagesController* GetMessagesController() {
    auto& unit = ControlsUnit();
    if (!unit.MessagesController && !unit.Finalized) unit.MessagesController = std::make_unique<TdxMessagesController>();
    return unit.MessagesController.get();
}

// ---- TdxSystemInfo

TdxSystemInfo::TdxSystemInfo() : FListeners(std::make_unique<std::vector<IdxSystemInfoListener*>>()) {
    // UpdateCache takes the SPI_SET codes because those are what WM_SETTINGCHANGE carries; each is
    // mapped to the query that reads the value.
    UpdateCache(SPI_SETDROPSHADOW);
    UpdateCache(SPI_SETNONCLIENTMETRICS);
}

TdxSystemInfo::~TdxSystemInfo() { FListeners.reset(); }

// Listeners aren't owned and have to remove themselves before they die. One added twice is told
// twice and needs two removals.
void TdxSystemInfo::AddListener(IdxSystemInfoListener* AListener) {
    if (FListeners && AListener) FListeners->push_back(AListener);
}

void TdxSystemInfo::RemoveListener(IdxSystemInfoListener* AListener) {
    if (!FListeners) return;
    auto it = std::find(FListeners->begin(), FListeners->end(), AListener);
    if (it != FListeners->end()) FListeners->erase(it);
}

// AValue must point to a buffer of the type that the parameter calls for; nothing here checks it.
bool TdxSystemInfo::GetParameter(UINT AParameter, void* AValue) {
    UINT size = 0;
    switch (AParameter) {
    case SPI_GETICONTITLELOGFONT: size = sizeof(LOGFONTW); break;
    case SPI_GETNONCLIENTMETRICS:
        // The system reads cbSize to learn which layout it is to fill in, so it must be set before
        // the call.
        static_cast<NONCLIENTMETRICSW*>(AValue)->cbSize = sizeof(NONCLIENTMETRICSW);
        break;
    default: break;
    }
    return SystemParametersInfo(AParameter, size, AValue, 0) != FALSE;
}

bool TdxSystemInfo::IsRemoteSession() const { return GetSystemMetrics(SM_REMOTESESSION) == 1; }

void TdxSystemInfo::UpdateCache(UINT AParameter) {
    switch (AParameter) {
    case SPI_SETNONCLIENTMETRICS: GetParameter(SPI_GETNONCLIENTMETRICS, FNonClientMetrics); break;
    case SPI_SETDROPSHADOW: {
        BOOL value = FALSE;
        // A query that fails counts as no drop shadow.
        FIsDropShadow = GetParameter(SPI_GETDROPSHADOW, value) && value;
        break;
    }
    default: break;
    }
}

void TdxSystemInfo::NotifyListeners(Cardinal AParameter) {
    // A listener may go away while it is told; the copy keeps the walk valid.
    std::vector<IdxSystemInfoListener*> listeners = *FListeners;
    // The search in the live list skips listeners removed during the walk, whose pointers may be
    // dead. Listeners added meanwhile wait for the next change.
    for (IdxSystemInfoListener* listener : listeners)
        if (FListeners && std::find(FListeners->begin(), FListeners->end(), listener) != FListeners->end())
            listener->SystemInfoChanged(AParameter);
}

void TdxSystemInfo::HandleWindowMessage(TMessage& Message) {
    if (Message.Msg != WM_SETTINGCHANGE) return TcxMessageWindow::HandleWindowMessage(Message);
    if (Message.WParam != 0) {
        // The cache is refreshed first, so listeners that read it while being told get the new
        // values.
        UpdateCache(static_cast<UINT>(Message.WParam));
        NotifyListeners(static_cast<Cardinal>(Message.WParam));
    }
    Message.Result = 0;
}

TdxSystemInfo* GetSystemInfo() {
    auto& unit = ControlsUnit();
    if (!unit.SystemInfo && !unit.Finalized) unit.SystemInfo = std::make_unique<TdxSystemInfo>();
    return unit.SystemInfo.get();
}

TcxMessageWindow* GetMessageWindow() {
    auto& unit = ControlsUnit();
    if (!unit.MessageWindow && !unit.Finalized) unit.MessageWindow = std::make_unique<TcxMessageWindow>();
    return unit.MessageWindow.get();
}

// ---- TcxSystemController

TcxSystemController::TcxSystemController(bool AIsLibrary) {
    // Only a library needs the hook; otherwise nothing is replaced and the destructor has nothing
    // to restore.
    if (!AIsLibrary) return;
    // The handle is taken once and captured by value, so the hook doesn't touch this object when
    // another thread calls it. Posting returns at once, and the synchronizing happens in the
    // thread that owns the window.
    HWND window = Handle();
    FPrevWakeMainThread =
        SetWakeMainThread([window](TObject*) { PostMessage(window, DXM_SYNCHRONIZETHREADS, 0, 0); });
    FHooked = true;
}

TcxSystemController::~TcxSystemController() {
    if (FHooked) SetWakeMainThread(FPrevWakeMainThread);
}

void TcxSystemController::HandleWindowMessage(TMessage& Message) {
    if (Message.Msg != DXM_SYNCHRONIZETHREADS) return TcxMessageWindow::HandleWindowMessage(Message);
    CheckSynchronize();
    Message.Result = 0;
}

// ---- Mouse-leave tracking

namespace {

TMouseTrackingTimer* FindMouseTrackingTimer(IcxMouseTrackingCaller* ACaller) {
    for (auto& timer : ControlsUnit().MouseTrackingTimers)
        if (timer->Caller == ACaller) return timer.get();
    return nullptr;
}

IcxMouseTrackingArea* TrackingAreaOf(IcxMouseTrackingCaller* ACaller) {
    // Null for callers that don't supply their own hit test; these are checked against the stored
    // bounds.
    return dynamic_cast<IcxMouseTrackingArea*>(ACaller);
}

}  // namespace

TMouseTrackingTimer::TMouseTrackingTimer(TComponent* AOwner) : TcxTimer(AOwner) {
    // Stays off until BeginMouseTracking has filled in the caller, control and bounds that
    // CheckMouse reads.
    SetEnabled(false);
    SetInterval(10);
    SetOnTimer([this](TObject*) { CheckMouse(); });
}

// The window under the cursor is tested first, then the caller's own area, and the bounds only if
// the caller has no area test.
bool TMouseTrackingTimer::IsMouseOutside(const TPoint& ACursorPos) {
    if (Control && Control->HandleAllocated()) {
        HWND window = Control->Handle();
        // Another window covering the control counts as leaving, even within the bounds, unless
        // the control holds the mouse capture.
        if (!IsSameOrChildWindow(window, WindowFromPoint(ACursorPos)) && GetCapture() != window) return true;
    }
    if (IcxMouseTrackingArea* area = TrackingAreaOf(Caller)) {
        // The caller gets screen coordinates when there is no control and client coordinates when
        // there is one.
        if (!Control) return !area->IsPointInCaller(ACursorPos);
        if (!Control->HandleAllocated()) return true;
        return !area->IsPointInCaller(Control->ScreenToClient(ACursorPos));
    }
    return !PtInRect(&Bounds, ACursorPos);
}

bool TMouseTrackingTimer::IsControlGoneOrDisabled() {
    // Tracking without a control can end only by the cursor leaving, never by a window closing or
    // being disabled.
    if (!Control) return false;
    if (!Control->HandleAllocated()) return true;
    return !IsWindowChainEnabled(Control->Handle());
}

void TMouseTrackingTimer::CheckMouse() {
    TPoint cursor = SafeGetCursorPos();
    if (!IsMouseOutside(cursor) && !IsControlGoneOrDisabled()) return;
    IcxMouseTrackingCaller* caller = Caller;
    if (Control && Control->HandleAllocated()) {
        TRect clientRect = Control->ClientRect();
        bool outsideClient = !PtInRect(&clientRect, Control->ScreenToClient(cursor));
        // A cursor that left just the tracked part of an enabled control is still over its client
        // area, so the control itself gets no leave message.
        if (outsideClient || !IsWindowChainEnabled(Control->Handle()))
            Control->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(Control));
    }
    // Either call may free this timer: nothing of it is touched afterwards.
    caller->MouseLeftArea();
    // Does nothing if MouseLeftArea has ended the tracking already. The pointer is only compared,
    // so the caller may be gone by now.
    EndMouseTracking(caller);
}

void BeginMouseTracking(TWinControl* AControl, const TRect& ABounds, IcxMouseTrackingCaller* ACaller) {
    auto& unit = ControlsUnit();
    // A second start for the same caller is ignored and the first bounds stay; to change them, end
    // the tracking first.
    if (unit.Finalized || !ACaller || FindMouseTrackingTimer(ACaller)) return;
    auto timer = std::make_unique<TMouseTrackingTimer>(nullptr);
    timer->Caller = ACaller;
    timer->Control = AControl;
    timer->Bounds = ABounds;
    if (AControl) {
        // Bounds come in client coordinates and are kept in screen ones: {0, 0, 50, 20} with the
        // client origin at (200, 100) becomes {200, 100, 250, 120}. Without a control they are
        // taken as screen coordinates.
        TPoint origin = AControl->ClientToScreen({0, 0});
        OffsetRect(&timer->Bounds, origin.X, origin.Y);
    }
    timer->SetEnabled(true);
    unit.MouseTrackingTimers.push_back(std::move(timer));
}

void EndMouseTracking(IcxMouseTrackingCaller* ACaller) {
    auto& timers = ControlsUnit().MouseTrackingTimers;
    auto it = std::find_if(timers.begin(), timers.end(), [ACaller](const auto& t) { return t->Caller == ACaller; });
    if (it == timers.end()) return;
    // Moved out first, so the timer is destroyed only after the list is consistent again.
    std::unique_ptr<TMouseTrackingTimer> timer = std::move(*it);
    timers.erase(it);
}

bool IsMouseTracking(IcxMouseTrackingCaller* ACaller) {
    return !ControlsUnit().Finalized && FindMouseTrackingTimer(ACaller) != nullptr;
}

Integer MouseTrackingCount() { return static_cast<Integer>(ControlsUnit().MouseTrackingTimers.size()); }

// ---- Optional process-wide listeners

namespace {

IcxEditorListener*& EditorListenerSlot() {
    // The slot doesn't own the listener: whoever sets one has to set null again before destroying
    // it.
    static IcxEditorListener* listener = nullptr;
    return listener;
}

IcxKeyboardListener*& KeyboardListenerSlot() {
    static IcxKeyboardListener* listener = nullptr;
    return listener;
}

}  // namespace

IcxEditorListener* cxEditorListener() { return EditorListenerSlot(); }
void SetcxEditorListener(IcxEditorListener* AListener) { EditorListenerSlot() = AListener; }
IcxKeyboardListener* cxKeyboardListener() { return KeyboardListenerSlot(); }
void SetcxKeyboardListener(IcxKeyboardListener* AListener) { KeyboardListenerSlot() = AListener; }

// ---- Hourglass

void BeginHourglassCursor() {
    auto& unit = ControlsUnit();
    // Only the outermost call saves the cursor. A nested call would save the hourglass itself, and
    // the last End would then leave it on.
    if (unit.HourglassCount++ == 0) {
        unit.HourglassPrevCursor = Screen->Cursor();
        Screen->SetCursor(crHourGlass);
    }
}

void EndHourglassCursor() {
    auto& unit = ControlsUnit();
    // A surplus End is ignored, as a negative count would keep the next Begin from showing the
    // hourglass.
    if (unit.HourglassCount == 0) return;
    if (--unit.HourglassCount == 0) Screen->SetCursor(unit.HourglassPrevCursor);
}

// ---- Start-up and shut-down

void cxControlsInitialization() {
    auto& unit = ControlsUnit();
    if (unit.Started) return;
    unit.Started = true;
    // Cleared so that the getters can create their services again when the unit is started after a
    // shut-down.
    unit.Finalized = false;
    LoadLibraryCursors();
    RegisterClass(TcxControlChildComponent::StaticClass());
    RegisterClass(TcxScrollBar::StaticClass());
    unit.SystemController = std::make_unique<TcxSystemController>(GetUnitsLoader()->DeferStartUp());
    if (IsWinVistaOrLater) BufferedPaintInit();
}

void cxControlsFinalization() {
    auto& unit = ControlsUnit();
    if (!unit.Started) return;
    unit.Started = false;
    // Set before anything is destroyed, so a getter called from a destructor returns null or what
    // is left and doesn't build a new service.
    unit.Finalized = true;
    if (IsWinVistaOrLater) BufferedPaintUnInit();
    // Puts the previous wake hook back while the other services still exist.
    unit.SystemController.reset();
    // A tracker left running is a caller's fault; stopping the program over it would lose more
    // than it tells, so the trackers go and the fault is reported.
    if (!unit.MouseTrackingTimers.empty()) {
        std::fprintf(stderr, "%s\n", "MouseTrackingTimerList.Count <> 0");
        unit.MouseTrackingTimers.clear();
    }
    // The chains end first: their windows get their initial procedures back.
    unit.WindowProcController.reset();
    unit.MessagesController.reset();
    unit.MessageWindow.reset();
    unit.SystemInfo.reset();
    // Begin calls still open are forgotten, so their late End calls do nothing.
    unit.HourglassCount = 0;
}
