/*
 * Keeps the focus, active and capture windows in one shared state and moves them from window to
 * window with the messages and hooks that go with it. The state is changed before the messages
 * about it go out, so handlers see the new situation and may change it again or destroy windows.
 * For that reason handles are looked up anew and the state is compared again after calls. SetFocus
 * first activates the top-level window through ActivateWindow, which in turn removes a focus left
 * outside the new active window.
 */
#include "platform/win/Focus.h"

#include "platform/rtl/Threads.h"
#include "platform/win/WindowsInternal.h"

using namespace WinInternal;

namespace {

// True for w itself and for its descendants. A null or dead handle is inside nothing.
bool InsideWindow(HWND candidate, const TWindow& w) {
    auto c = Peek(candidate);
    return c && (c.get() == &w || IsAncestorOf(w, *c));
}

void SendActivateApp(bool active) {
    for (auto& top : Children(*Desktop()))
        if (top->thread == GetCurrentThreadId()) CallProc(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void Deactivate(HWND leavingFor) {
    auto& st = FocusState();
    auto old = Peek(st.active);
    // Cleared first, so GetActiveWindow answers null while the old window handles its messages.
    st.active = nullptr;
    if (old) {
        CallProc(old, WM_NCACTIVATE, FALSE, 0);
        CallProc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0),
                 reinterpret_cast<LPARAM>(leavingFor));
    }
}

}  // namespace

namespace WinInternal {

TFocusState& FocusState() {
    static auto& state = *new TFocusState;  // never destroyed: exit handlers may still use it
    return state;
}

// Reports no result: a hook or a handler can stop it on the way, so callers compare the active
// window afterwards.
void ActivateWindow(const PWindow& top, WORD how, bool) {
    auto& st = FocusState();
    HWND old = st.active;
    if (old == top->handle || top->destroyed) return;
    if (HasHooks(WH_CBT)) {
        CBTACTIVATESTRUCT info{how == WA_CLICKACTIVE, old};
        // A nonzero answer from the hook refuses the activation before anything has changed.
        if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(top->handle), reinterpret_cast<LPARAM>(&info))) return;
    }
    // SWP_NOACTIVATE leaves the activation to the steps below. Handlers run here may destroy the
    // window, hence the check that follows.
    SetWindowPos(top->handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (top->destroyed) return;
    Deactivate(top->handle);
    st.active = top->handle;
    // WM_ACTIVATEAPP goes out only when the application was inactive, not on each switch between
    // its windows.
    if (!st.appActive) {
        st.appActive = true;
        SendActivateApp(true);
    }
    // A WM_ACTIVATEAPP handler may have activated another window, and then this one must not be
    // told it is active.
    if (st.active != top->handle) return;
    CallProc(top, WM_NCACTIVATE, TRUE, 0);
    CallProc(top, WM_ACTIVATE, MAKEWPARAM(how, (top->style & WS_MINIMIZE) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    // The focus never stays in a window that is no longer active.
    if (st.focus && st.active == top->handle && !InsideWindow(st.focus, *top)) SetFocus(nullptr);
}

// Picks who becomes active after leaving: its owner if that is visible and enabled, so a closed
// dialog returns to its owner, otherwise the first suitable top-level window of this thread. Null
// if there is none.
HWND DefaultActivationCandidate(const TWindow* leaving) {
    if (leaving && leaving->owner) {
        auto owner = Peek(leaving->owner);
        if (owner && VisibleChain(*owner) && !(owner->style & WS_DISABLED) && !owner->destroying) return owner->handle;
    }
    for (auto& top : Children(*Desktop())) {
        if (top.get() == leaving || top->destroying || top->thread != GetCurrentThreadId()) continue;
        if (!VisibleChain(*top) || (top->style & (WS_DISABLED | WS_MINIMIZE)) || (top->exStyle & WS_EX_NOACTIVATE)) continue;
        return top->handle;
    }
    return nullptr;
}

// Takes capture, focus and activation, in that order, away from w and everything inside it.
void WindowGoing(const PWindow& w) {
    auto& st = FocusState();
    if (st.capture && InsideWindow(st.capture, *w)) ReleaseCapture();
    if (st.focus && InsideWindow(st.focus, *w)) {
        auto parent = ParentOf(*w);
        HWND target = parent && !IsDesktop(*parent) && !parent->destroying ? parent->handle : nullptr;
        // Null from SetFocus can mean a refusal or simply no previous focus, so the state itself
        // is tested before the focus is removed.
        if (!target || !SetFocus(target)) {
            if (st.focus && InsideWindow(st.focus, *w)) SetFocus(nullptr);
        }
    }
    if (st.active && InsideWindow(st.active, *w)) {
        HWND next = DefaultActivationCandidate(w.get());
        if (auto n = Peek(next)) {
            ActivateWindow(n, WA_ACTIVE, true);
        } else {
            Deactivate(nullptr);
            // No window can take over, so the whole application becomes inactive.
            if (st.appActive) {
                st.appActive = false;
                SendActivateApp(false);
            }
        }
    }
}

// The focus is removed, not passed on, and the active window stays as it is.
void WindowDisabled(const PWindow& w) {
    auto& st = FocusState();
    if (st.focus && InsideWindow(st.focus, *w)) SetFocus(nullptr);
}

// Forgets everything without sending a message.
void ResetFocus() { FocusState() = TFocusState{}; }

}  // namespace WinInternal

// Null can mean a refusal as well as no previous focus. Callers that must know should ask
// GetFocus.
HWND SetFocus(HWND hwnd) {
    auto& st = FocusState();
    HWND old = Peek(st.focus) ? st.focus : nullptr;
    if (!hwnd) {
        if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(old))) return nullptr;
        st.focus = nullptr;
        if (auto o = Peek(old)) CallProc(o, WM_KILLFOCUS, 0, 0);
        return old;
    }
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return nullptr;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return nullptr;
    }
    if (!EnabledChain(*w) || !VisibleChain(*w) || w->destroying) return nullptr;
    if (HasHooks(WH_CBT) &&
        CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old)))
        return nullptr;
    auto top = TopLevelOf(w);
    if (top && st.active != top->handle) {
        ActivateWindow(top, WA_ACTIVE, false);
        // A hook or handler may have prevented the activation or destroyed the window meanwhile.
        if (w->destroyed || st.active != top->handle) return nullptr;
        // Processing WM_ACTIVATE may have moved the focus, perhaps to hwnd itself. Reading it
        // again avoids a second round of messages.
        old = Peek(st.focus) ? st.focus : nullptr;
    }
    if (old == hwnd) return old;
    st.focus = hwnd;
    if (auto o = Peek(old)) CallProc(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on, and then WM_SETFOCUS would be untrue.
    if (st.focus != hwnd || w->destroyed) return old;
    CallProc(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    auto& st = FocusState();
    return Peek(st.focus) ? st.focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return nullptr;
    auto top = TopLevelOf(w);
    if (!top) return nullptr;
    // Answered even if a hook then refuses the change, so the result does not prove success.
    HWND old = GetActiveWindow();
    if (top->style & WS_DISABLED) return nullptr;
    ActivateWindow(top, WA_ACTIVE, true);
    return old;
}

HWND GetActiveWindow() {
    auto& st = FocusState();
    return Peek(st.active) ? st.active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    auto w = Find(hwnd);
    if (!w) return FALSE;
    auto top = TopLevelOf(w);
    if (!top || (top->style & WS_DISABLED)) return FALSE;
    ActivateWindow(top, WA_ACTIVE, true);
    return GetActiveWindow() == top->handle ? TRUE : FALSE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return nullptr;
    auto& st = FocusState();
    HWND old = Peek(st.capture) ? st.capture : nullptr;
    st.capture = hwnd;
    // Capturing again with the same window sends no WM_CAPTURECHANGED.
    if (old && old != hwnd)
        if (auto o = Peek(old)) CallProc(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    CaptureMovedFrom(old, hwnd);
    return old;
}

BOOL ReleaseCapture() {
    auto& st = FocusState();
    HWND old = st.capture;
    st.capture = nullptr;
    if (auto o = Peek(old)) CallProc(o, WM_CAPTURECHANGED, 0, 0);
    CaptureMovedFrom(old, nullptr);
    return TRUE;
}

HWND GetCapture() {
    auto& st = FocusState();
    return Peek(st.capture) ? st.capture : nullptr;
}

void DeactivateApplication() {
    auto& st = FocusState();
    if (st.capture) ReleaseCapture();
    // A hook may refuse this, but the deactivation below goes ahead regardless.
    if (st.focus) SetFocus(nullptr);
    Deactivate(nullptr);
    if (st.appActive) {
        st.appActive = false;
        SendActivateApp(false);
    }
}
