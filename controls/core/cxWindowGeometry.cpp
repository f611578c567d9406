/*
 * Converts points and rectangles between windows, finds the window under a screen point, asks
 * controls to recreate their windows and cleans captions of hotkey marks. The geometry rests on
 * two wrappers that turn a failing system call into the empty rectangle, so a window that cannot
 * be queried counts as lying at 0,0.
 */
#include "controls/core/cxWindowGeometry.h"

#include "platform/win/Windows.h"

namespace {

constexpr TRect emptyRect{0, 0, 0, 0};

TRect MovedBy(const TRect& R, Integer DX, Integer DY) { return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

}  // namespace

TPoint MapWindowPoint(HWND ASource, HWND ADestination, const TPoint& P, bool AClientCoordinates) {
    if (AClientCoordinates) {
        TPoint result = P;
        MapWindowPoints(ASource, ADestination, &result, 1);
        return result;
    }
    // Window coordinates differ by the two top-left corners: with the source at left 100 and the
    // destination at left 40, X 5 becomes 65.
    const TRect source = GetWindowRectOrEmpty(ASource);
    const TRect destination = GetWindowRectOrEmpty(ADestination);
    return {P.X + source.Left - destination.Left, P.Y + source.Top - destination.Top};
}

TRect MapWindowRect(HWND ASource, HWND ADestination, const TRect& R, bool AClientCoordinates) {
    const TPoint moved = MapWindowPoint(ASource, ADestination, R.TopLeft(), AClientCoordinates);
    // Only the corner is mapped; the other edges follow by the same offset.
    return MovedBy(R, moved.X - R.Left, moved.Y - R.Top);
}

void RequestControlRecreate(TWinControl* AControl, bool APostponed) {
    if (!AControl || !AControl->HandleAllocated()) return;
    if (APostponed)
        PostMessage(AControl->Handle(), CM_RECREATEWND, 0, 0);
    else
        AControl->Perform(CM_RECREATEWND, 0, 0);
}

TPoint ClientToScreenPoint(HWND AHandle, const TPoint& P) {
    TPoint result = P;
    ClientToScreen(AHandle, &result);
    return result;
}

TRect GetClientRectOrEmpty(HWND AHandle) {
    TRect r;
    return GetClientRect(AHandle, &r) ? r : emptyRect;
}

TRect GetWindowRectOrEmpty(HWND AHandle) {
    TRect r;
    return GetWindowRect(AHandle, &r) ? r : emptyRect;
}

TPoint WindowClientOffset(HWND AHandle) {
    const TPoint clientOrigin = ClientToScreenPoint(AHandle, {0, 0});
    const TRect window = GetWindowRectOrEmpty(AHandle);
    // A window at 100,50 whose client area starts at 108,81 gives 8,31.
    return {clientOrigin.X - window.Left, clientOrigin.Y - window.Top};
}

TRect GetControlWindowRect(TWinControl* AControl) {
    if (!AControl || !AControl->HandleAllocated()) return emptyRect;
    return GetWindowRectOrEmpty(AControl->Handle());
}

TRect GetWindowBoundsAtOrigin(HWND AHandle) {
    const TRect r = GetWindowRectOrEmpty(AHandle);
    return MovedBy(r, -r.Left, -r.Top);
}

TRect GetControlWindowBounds(TWinControl* AControl) { return GetWindowBoundsAtOrigin(AControl->Handle()); }

HWND WindowFromScreenPoint(const TPoint& P) {
    HWND window = WindowFromPoint(P);
    if (!window) return nullptr;
    TPoint point = P;
    ScreenToClient(window, &point);
    for (;;) {
        // The call looks at direct children only and expects client coordinates of the window
        // searched, hence the descent level by level and the remapping of the point.
        HWND child = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE);
        if (!child || child == window) return window;
        MapWindowPoints(window, child, &point, 1);
        window = child;
    }
}

String StripHotkeyPrefixes(const String& ACaption, bool ATrailingPrefix) {
    String result;
    result.reserve(ACaption.size());
    for (std::size_t i = 0; i < ACaption.size(); ++i) {
        if (ACaption[i] != u'&') {
            result.push_back(ACaption[i]);
            continue;
        }
        // A last lone prefix has no character after it to keep.
        if (i + 1 == ACaption.size()) {
            if (ATrailingPrefix) result.push_back(u'_');
            break;
        }
        // Stepping over the kept character stops the second sign of "&&" from counting as a new
        // prefix.
        result.push_back(ACaption[++i]);  // the character after a prefix is kept whatever it is
    }
    return result;
}
