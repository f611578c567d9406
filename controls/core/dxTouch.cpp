/*
 * Turns touch messages of an owner window into scrolling, zooming and rotating of the client under
 * the finger. A thread hook stores the start point of each announced gesture; WM_GESTURENOTIFY
 * uses it to pick a control, and WM_GESTURE decodes the gesture and sends it as CM_GESTURE to that
 * control or one of its parents. DoGesture passes the owner's gestures to the client that
 * CheckGestureOptions found, so that call has to come before a gesture's first event. System
 * functions are bound at run time into one shared record, filled by dxTouchInitialization and
 * emptied by dxTouchFinalization.
 */
#include "controls/core/dxTouch.h"

#include "controls/core/cxClasses.h"
#include "controls/core/dxCore.h"
#include "controls/core/dxHooks.h"
#include "platform/rtl/Registry.h"
#include "platform/win/Hooks.h"
#include "platform/win/Modules.h"

#include <cmath>
#include <numbers>

namespace {

using TGetGestureInfo = BOOL (*)(HGESTUREINFO, GESTUREINFO*);
using TCloseGestureInfoHandle = BOOL (*)(HGESTUREINFO);
using TSetGestureConfig = BOOL (*)(HWND, DWORD, UINT, const GESTURECONFIG*, UINT);
using TPointConversion = BOOL (*)(HWND, TPoint*);
using TIsProcessDPIAware = BOOL (*)();
using TBeginPanningFeedback = BOOL (*)(HWND);
using TUpdatePanningFeedback = BOOL (*)(HWND, LONG, LONG, BOOL);
using TEndPanningFeedback = BOOL (*)(HWND, BOOL);

struct TTouchUnit {
    HMODULE user32 = nullptr;
    HMODULE uxTheme = nullptr;
    TGetGestureInfo getGestureInfo = nullptr;
    TCloseGestureInfoHandle closeGestureInfoHandle = nullptr;
    TSetGestureConfig setGestureConfig = nullptr;
    TPointConversion logicalToPhysicalPoint = nullptr;
    TPointConversion physicalToLogicalPoint = nullptr;
    TIsProcessDPIAware isProcessDPIAware = nullptr;
    TBeginPanningFeedback beginPanningFeedback = nullptr;
    TUpdatePanningFeedback updatePanningFeedback = nullptr;
    TEndPanningFeedback endPanningFeedback = nullptr;
    Integer appliedDPI = 96;
    bool scalePanPoints = false;
    TPoint touchStartPoint;
};

TTouchUnit& TouchUnit() {
    static TTouchUnit unit;
    return unit;
}

template <typename F>
F Bind(HMODULE AModule, const char* AName) {
    return AModule ? reinterpret_cast<F>(GetProcAddress(AModule, AName)) : nullptr;
}

Integer ReadAppliedDPI() {
    HKEY key = 0;
    Integer value = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\WindowMetrics", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = sizeof(value);
        // Only a REG_DWORD of exactly the variable's size is accepted; anything else may have
        // filled part of the variable, so it is set back to 0 and the screen's DPI is used.
        if (RegQueryValueEx(key, u"AppliedDPI", nullptr, &type, reinterpret_cast<Byte*>(&value), &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof(value))
            value = 0;
        RegCloseKey(key);
    }
    // A value of zero or less would divide the pan scaling by zero: it counts as absent.
    return value > 0 ? value : cxGetCurrentDPI();
}

// Remembers where each announced gesture starts, whichever window it is for.
void GestureNotifyHook(Integer ACode, WPARAM, LPARAM lParam, LRESULT&) {
    // The hook sees the messages sent on the thread, so all but WM_GESTURENOTIFY must leave at
    // once. The hook's lParam points to the message record, whose own lParam points to the gesture
    // data.
    if (ACode != HC_ACTION || !lParam) return;
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (call->message != WM_GESTURENOTIFY || !call->lParam) return;
    const auto* notify = reinterpret_cast<const GESTURENOTIFYSTRUCT*>(call->lParam);
    // Kept as the screen position given by the system; TouchStartPointForOwner converts it when an
    // owner asks. The hook runs before the window procedure, so WMGestureNotify already finds the
    // new point.
    TouchUnit().touchStartPoint = {notify->ptsLocation.x, notify->ptsLocation.y};
}

TInteractiveGestureFlags FlagsOf(DWORD AFlags) {
    TInteractiveGestureFlags flags;
    if (AFlags & GF_BEGIN) flags.Include(gfBegin);
    if (AFlags & GF_INERTIA) flags.Include(gfInertia);
    if (AFlags & GF_END) flags.Include(gfEnd);
    return flags;
}

TSmallPoint SmallPointOf(const TPoint& P) { return {static_cast<SmallInt>(P.X), static_cast<SmallInt>(P.Y)}; }

}  // namespace

// ---- Wrappers and conversions

bool dxSetGestureConfig(HWND AHandle, const TdxGestureConfigs& AConfigs) {
    const auto setGestureConfig = TouchUnit().setGestureConfig;
    if (!setGestureConfig) return false;
    std::vector<GESTURECONFIG> configs;
    for (const TdxGestureConfig& c : AConfigs) configs.push_back({c.dwID, c.dwWant, c.dwBlock});
    return setGestureConfig(AHandle, 0, static_cast<UINT>(configs.size()), configs.data(), sizeof(GESTURECONFIG));
}

bool dxPhysicalToLogicalPoint(HWND AHandle, TPoint& P) {
    const auto convert = TouchUnit().physicalToLogicalPoint;
    return convert && convert(AHandle, &P);
}

bool dxIsProcessDPIAware() {
    const auto isAware = TouchUnit().isProcessDPIAware;
    return isAware && isAware();
}

TInteractiveGestureOptions dxPanFlagsToGestureOptions(DWORD AFlags) {
    TInteractiveGestureOptions options;
    if (AFlags & GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY) options.Include(igoPanSingleFingerHorizontal);
    if (AFlags & GC_PAN_WITH_SINGLE_FINGER_VERTICALLY) options.Include(igoPanSingleFingerVertical);
    if (AFlags & GC_PAN_WITH_INERTIA) options.Include(igoPanInertia);
    if (AFlags & GC_PAN_WITH_GUTTER) options.Include(igoPanGutter);
    return options;
}

DWORD dxGestureOptionsToPanFlags(TInteractiveGestureOptions AOptions) {
    DWORD flags = 0;
    if (AOptions.Contains(igoPanSingleFingerHorizontal)) flags |= GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY;
    if (AOptions.Contains(igoPanSingleFingerVertical)) flags |= GC_PAN_WITH_SINGLE_FINGER_VERTICALLY;
    if (AOptions.Contains(igoPanInertia)) flags |= GC_PAN_WITH_INERTIA;
    if (AOptions.Contains(igoPanGutter)) flags |= GC_PAN_WITH_GUTTER;
    return flags;
}

// Expects a system GID_* value without the igiFirst offset. Begin and end ids would also come out
// as igPressAndTap; WMGesture sorts them out before it looks for a target.
TInteractiveGesture dxGestureIdToInteractiveGesture(DWORD AGestureId) {
    switch (AGestureId) {
    case GID_ZOOM: return igZoom;
    case GID_PAN: return igPan;
    case GID_ROTATE: return igRotate;
    case GID_TWOFINGERTAP: return igTwoFingerTap;
    default: return igPressAndTap;
    }
}

TPoint dxTouchStartPoint() { return TouchUnit().touchStartPoint; }
Integer dxAppliedDPI() { return TouchUnit().appliedDPI; }
bool dxScalePanPoints() { return TouchUnit().scalePanPoints; }

// ---- TdxGestureHelper: what it asks its owner and clients

bool TdxGestureHelper::AllowGesture(Integer AGestureId) {
    return gestureNotifyClient_ && gestureNotifyClient_->AllowGesture(AGestureId);
}

bool TdxGestureHelper::AllowPan(TScrollBarKind AScrollKind) {
    return gestureNotifyClient_ && gestureNotifyClient_->AllowPan(AScrollKind);
}

HWND TdxGestureHelper::GetOwnerHandle() { return gestureOwner_->GetHandle(); }

TInteractiveGestureOptions TdxGestureHelper::GetPanOptions() {
    return gestureNotifyClient_ ? gestureNotifyClient_->GetPanOptions() : TInteractiveGestureOptions();
}

bool TdxGestureHelper::IsOwnerWindow(HWND AWnd) { return gestureOwner_->IsGestureTarget(AWnd); }

bool TdxGestureHelper::IsPanArea(const TPoint& APoint) {
    return gestureNotifyClient_ && gestureNotifyClient_->IsPanArea(APoint);
}

// Asks gestureClient_, the client of the running gesture, and not the one at the touch start. It
// is therefore false before DoPan has set that client and after it has cleared it.
bool TdxGestureHelper::NeedPanningFeedback(TScrollBarKind AScrollKind) {
    return gestureClient_ && gestureClient_->NeedPanningFeedback(AScrollKind);
}

TPoint TdxGestureHelper::ScreenToClient(const TPoint& P) { return gestureOwner_->ScreenToClient(P); }

// ---- Messages

bool TdxGestureHelper::HandleMessage(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GESTURE: WMGesture(Message); return true;
    case WM_GESTURENOTIFY: WMGestureNotify(); return false;
    case WM_DESTROY:
        if (isPanning_) EndGestureScroll();
        return false;
    default: return false;
    }
}

void TdxGestureHelper::BlockAllGestures(HWND AHandle, TMessage& Message) {
    dxSetGestureConfig(AHandle, {TdxGestureConfig{0, 0, 1}});
    Message.Result = 1;
}

TPoint TdxGestureHelper::TouchStartPointForOwner() {
    TPoint p = dxTouchStartPoint();
    dxPhysicalToLogicalPoint(GetOwnerHandle(), p);
    return ScreenToClient(p);
}

void TdxGestureHelper::WMGestureNotify() {
    TWinControl* owner = FindControl(GetOwnerHandle());
    // Cleared before the early returns, so a touch outside the client area or an owner without a
    // control cannot start a gesture on the control of the previous touch.
    notifyTouchControl_ = nullptr;
    if (!owner) return;
    const TPoint p = TouchStartPointForOwner();
    const TRect client = owner->ClientRect();
    if (!PtInRect(&client, p)) return;
    TControl* child = owner->ControlAtPos(p, true, false);
    notifyTouchControl_ = child ? child : owner;
}

// Climbs from the touched control while it passes gestures on (igoParentPassthrough) and does not
// take this one itself. The climb stops at a control without a parent, even if that one does not
// want the gesture. touchControl_ must be set.
TControl* TdxGestureHelper::GestureTarget(Integer AGestureId) {
    const TInteractiveGesture gesture = dxGestureIdToInteractiveGesture(static_cast<DWORD>(AGestureId - igiFirst));
    TControl* target = touchControl_;
    while (target->Parent() && target->Touch()->InteractiveGestureOptions().Contains(igoParentPassthrough) &&
           !target->Touch()->InteractiveGestures().Contains(gesture))
        target = target->Parent();
    return target;
}

void TdxGestureHelper::FillEventInfo(const GESTUREINFO& AInfo, TControl* ATarget, TGestureEventInfo& AEventInfo) {
    const TPoint screen{AInfo.ptsLocation.x, AInfo.ptsLocation.y};
    AEventInfo.Location = ATarget->ScreenToClient(screen);
    // The 64-bit argument is split into halves whose meaning depends on the gesture: for a pan the
    // low half is a distance, and the high half packs the inertia as two signed 16-bit numbers, x
    // in the low word.
    const auto low = static_cast<DWORD>(AInfo.ullArguments);
    const auto high = static_cast<DWORD>(AInfo.ullArguments >> 32);
    switch (AInfo.dwID) {
    case GID_PAN:
        AEventInfo.Distance = static_cast<Integer>(low);
        AEventInfo.InertiaVector = {static_cast<SmallInt>(LOWORD(high)), static_cast<SmallInt>(HIWORD(high))};
        break;
    case GID_ROTATE:
        // Maps a word of 0..65535 linearly to an angle in radians: 0 gives -2 pi, 65535 gives 2
        // pi, and 49151 gives about pi.
        AEventInfo.Angle = LOWORD(low) / 65535.0 * 4 * std::numbers::pi - 2 * std::numbers::pi;
        break;
    case GID_PRESSANDTAP: {
        // The argument holds the second finger's offset from the first as two signed words: with
        // the first at (500, 300) and words of 40 and -10, the tap is at (540, 290) on the screen.
        TPoint tap{screen.X + static_cast<SmallInt>(LOWORD(low)), screen.Y + static_cast<SmallInt>(HIWORD(low))};
        auto* windowed = dynamic_cast<TWinControl*>(ATarget);
        TWinControl* window = windowed ? windowed : ATarget->Parent();
        if (window && window->HandleAllocated()) dxPhysicalToLogicalPoint(window->Handle(), tap);
        AEventInfo.TapLocation = SmallPointOf(ATarget->ScreenToClient(tap));
        break;
    }
    default: AEventInfo.Distance = static_cast<Integer>(low); break;
    }
}

void TdxGestureHelper::WMGesture(TMessage& Message) {
    const auto handle = reinterpret_cast<HGESTUREINFO>(Message.LParam);
    GESTUREINFO info;
    // Unreadable information is answered as handled, with nothing else done.
    if (!GetGestureInfo(handle, &info)) return;
    TGestureEventInfo eventInfo;
    eventInfo.GestureID = static_cast<Integer>(info.dwID) + igiFirst;
    eventInfo.Flags = FlagsOf(info.dwFlags);
    if (eventInfo.GestureID != igiBegin && eventInfo.GestureID != igiEnd) {
        // The control is fixed at the gesture's first event and kept until gfEnd, so later steps
        // start from the same control even when the finger leaves it. A gesture whose start was
        // missed has no control and gets only the default handling.
        if (!touchControl_ && eventInfo.Flags.Contains(gfBegin) && notifyTouchControl_)
            touchControl_ = notifyTouchControl_;
        if (touchControl_) {
            TControl* target = GestureTarget(eventInfo.GestureID);
            FillEventInfo(info, target, eventInfo);
            // The target answers through its result: 1 means taken, and any other value leads to
            // the default window procedure below. eventInfo lives on this stack, so the receiver
            // must not keep the pointer.
            Message.Result = target->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&eventInfo));
            if (eventInfo.Flags.Contains(gfEnd)) touchControl_ = nullptr;
        }
    }
    if (Message.Result != 1) Message.Result = DefWindowProc(GetOwnerHandle(), Message.Msg, Message.WParam, Message.LParam);
    CloseGestureInfoHandle(handle);
}

// ---- Gestures of the owner

void TdxGestureHelper::DoGesture(const TGestureEventInfo& AEventInfo, bool& AHandled) {
    switch (AEventInfo.GestureID) {
    case igiZoom: DoZoom(AEventInfo, AHandled); break;
    case igiPan:
        // A pan counts as handled even without a client, while for zoom and rotate the client
        // decides, and AHandled stays as it was when there is none.
        DoPan(AEventInfo);
        AHandled = true;
        break;
    case igiRotate: DoRotate(AEventInfo, AHandled); break;
    default: break;
    }
}

void TdxGestureHelper::CheckGestureOptions(TInteractiveGestures AGestures, TInteractiveGestureOptions& AOptions) {
    const TPoint start = TouchStartPointForOwner();
    // Stored before the test for igPan because zoom, pan and rotate all take their client from
    // here at gfBegin.
    gestureNotifyClient_ = gestureOwner_->GetGestureClient(start);
    if (!AGestures.Contains(igPan)) return;
    if (!IsPanArea(start)) {
        AOptions.Exclude(igoPanSingleFingerHorizontal);
        AOptions.Exclude(igoPanSingleFingerVertical);
        return;
    }
    if (!AOptions.Contains(igoPanSingleFingerHorizontal) && !AOptions.Contains(igoPanSingleFingerVertical)) return;
    if (!AllowPan(sbHorizontal)) AOptions.Exclude(igoPanSingleFingerHorizontal);
    if (!AllowPan(sbVertical)) AOptions.Exclude(igoPanSingleFingerVertical);
}

void TdxGestureHelper::BeginGestureScroll(const TPoint& APos) {
    isPanning_ = true;
    if (gestureClient_) gestureClient_->BeginGestureScroll(APos);
    if ((NeedPanningFeedback(sbHorizontal) || NeedPanningFeedback(sbVertical)) && TouchUnit().beginPanningFeedback)
        TouchUnit().beginPanningFeedback(GetOwnerHandle());
    overPan_ = {0, 0};
}

void TdxGestureHelper::EndGestureScroll() {
    // Runs while gestureClient_ is still set; DoPan clears it only afterwards, so the client hears
    // of the end and can still be asked whether there is feedback to close.
    isPanning_ = false;
    if (gestureClient_) gestureClient_->EndGestureScroll();
    if ((NeedPanningFeedback(sbHorizontal) || NeedPanningFeedback(sbVertical)) && TouchUnit().endPanningFeedback)
        TouchUnit().endPanningFeedback(GetOwnerHandle(), TRUE);
}

// Uses a move back from the end to undo over-pan before it scrolls. With an over-pan of 10, a
// delta of -4 leaves 6 and nothing to scroll; a delta of -15 leaves 0 and -5 to scroll. Moves that
// increase the over-pan or meet none pass unchanged.
void TdxGestureHelper::ReduceOverPan(Integer& ADelta, LONG& AOverPan, TScrollBarKind AScrollKind) {
    const bool againstOverPan = (AOverPan > 0 && ADelta < 0) || (AOverPan < 0 && ADelta > 0);
    if (!againstOverPan || !NeedPanningFeedback(AScrollKind)) return;
    // Only the part that brings the over-pan back to 0 is taken; the rest scrolls.
    const Integer taken = std::abs(ADelta) >= std::abs(AOverPan) ? -AOverPan : ADelta;
    AOverPan += taken;
    ADelta -= taken;
    if (TouchUnit().updatePanningFeedback) TouchUnit().updatePanningFeedback(GetOwnerHandle(), overPan_.X, overPan_.Y, isInertia_);
}

void TdxGestureHelper::DoPan(const TGestureEventInfo& AEventInfo) {
    TPoint location = AEventInfo.Location;
    // Locations are rescaled before any difference is taken: with a current DPI of 96 and an
    // applied one of 144, x = 300 becomes 200.
    if (dxScalePanPoints()) {
        const Integer current = cxGetCurrentDPI();
        const Integer applied = dxAppliedDPI();
        location = {MulDiv(location.X, current, applied), MulDiv(location.Y, current, applied)};
    }
    isInertia_ = AEventInfo.Flags.Contains(gfInertia);
    if (AEventInfo.Flags.Contains(gfBegin)) {
        // The first event only records the client and the point; scrolling starts with the next
        // one, measured from panPoint_.
        gestureClient_ = gestureNotifyClient_;
        BeginGestureScroll(location);
    } else {
        const bool ending = AEventInfo.Flags.Contains(gfEnd);
        Integer dx = location.X - panPoint_.X;
        Integer dy = location.Y - panPoint_.Y;
        // With the over-pan dropped first, ReduceOverPan takes nothing from the last move and the
        // client gets it whole.
        if (ending) overPan_ = {0, 0};
        ReduceOverPan(dx, overPan_.X, sbHorizontal);
        ReduceOverPan(dy, overPan_.Y, sbVertical);
        if (gestureClient_) gestureClient_->GestureScroll(dx, dy);
        if (ending) {
            EndGestureScroll();
            gestureClient_ = nullptr;
        }
    }
    panPoint_ = location;
}

void TdxGestureHelper::DoZoom(const TGestureEventInfo& AEventInfo, bool& AHandled) {
    if (AEventInfo.Flags.Contains(gfBegin)) {
        // Resetting the distance makes the first change 0: distances of 200, 230 and 220 then
        // reach the client as 0, 30 and -10.
        lastDistance_ = AEventInfo.Distance;
        gestureClient_ = gestureNotifyClient_;
    }
    TInterfacePtr<IdxZoomClient> zoom;
    if (gestureClient_ && Supports<IdxZoomClient>(gestureClient_, zoom)) zoom->Zoom(AEventInfo.Distance - lastDistance_, AHandled);
    lastDistance_ = AEventInfo.Distance;
    if (AEventInfo.Flags.Contains(gfEnd)) gestureClient_ = nullptr;
}

void TdxGestureHelper::DoRotate(const TGestureEventInfo& AEventInfo, bool& AHandled) {
    if (AEventInfo.Flags.Contains(gfBegin)) gestureClient_ = gestureNotifyClient_;
    TInterfacePtr<IdxRotateClient> rotate;
    if (gestureClient_ && Supports<IdxRotateClient>(gestureClient_, rotate)) rotate->Rotate(AEventInfo.Angle, AHandled);
    if (AEventInfo.Flags.Contains(gfEnd)) gestureClient_ = nullptr;
}

void TdxGestureHelper::CheckOverpan(TScrollBarKind AScrollKind, Integer ANewDataPos, Integer AMinDataPos,
                                    Integer AMaxDataPos, Integer ADeltaX, Integer ADeltaY) {
    // Both ends count as over-pan: for a range of 0 to 100, positions 0 and 100 add the move to
    // it, while 1 to 99 return here. The sum lasts across moves until ReduceOverPan works it off
    // or the pan ends.
    if (!NeedPanningFeedback(AScrollKind) || (ANewDataPos > AMinDataPos && ANewDataPos < AMaxDataPos)) return;
    if (AScrollKind == sbVertical)
        overPan_.Y += ADeltaY;
    else
        overPan_.X += ADeltaX;
    if (TouchUnit().updatePanningFeedback) TouchUnit().updatePanningFeedback(GetOwnerHandle(), overPan_.X, overPan_.Y, isInertia_);
}

// ---- The unit

void dxTouchInitialization() {
    auto& unit = TouchUnit();
    unit.user32 = LoadLibrary(u"user32.dll");
    unit.getGestureInfo = Bind<TGetGestureInfo>(unit.user32, "GetGestureInfo");
    unit.closeGestureInfoHandle = Bind<TCloseGestureInfoHandle>(unit.user32, "CloseGestureInfoHandle");
    unit.setGestureConfig = Bind<TSetGestureConfig>(unit.user32, "SetGestureConfig");
    unit.logicalToPhysicalPoint = Bind<TPointConversion>(unit.user32, "LogicalToPhysicalPoint");
    unit.physicalToLogicalPoint = Bind<TPointConversion>(unit.user32, "PhysicalToLogicalPoint");
    unit.isProcessDPIAware = Bind<TIsProcessDPIAware>(unit.user32, "IsProcessDPIAware");
    // The over-pan feedback belongs to the visual-styles library; without it there is none.
    unit.uxTheme = LoadLibrary(u"uxtheme.dll");
    unit.beginPanningFeedback = Bind<TBeginPanningFeedback>(unit.uxTheme, "BeginPanningFeedback");
    unit.updatePanningFeedback = Bind<TUpdatePanningFeedback>(unit.uxTheme, "UpdatePanningFeedback");
    unit.endPanningFeedback = Bind<TEndPanningFeedback>(unit.uxTheme, "EndPanningFeedback");
    unit.appliedDPI = ReadAppliedDPI();
    // Needs the bindings above, because dxIsProcessDPIAware answers false until its function is
    // bound. A system without that function thus counts as not aware.
    unit.scalePanPoints = !IsWin8OrLater && !dxIsProcessDPIAware();
    InstallThreadHook(htWndProc, GestureNotifyHook);
}

void dxTouchFinalization() {
    auto& unit = TouchUnit();
    // The hook goes first, so no message writes to the record while it is taken down. The reset at
    // the end makes the wrappers answer false and puts the DPI back to 96 with scaling off.
    RemoveThreadHook(GestureNotifyHook);
    if (unit.user32) FreeLibrary(unit.user32);
    if (unit.uxTheme) FreeLibrary(unit.uxTheme);
    unit = TTouchUnit{};
}
