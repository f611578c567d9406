// Mouse gestures of the default non-client handling: the standard scroll bars (arrows, track
// and thumb) and the caption's close button.
//
// A gesture starts in DefWindowProc's WM_NCLBUTTONDOWN, takes the capture and from then on
// sees the mouse messages and its repeat timer as DispatchMessage hands them out, before any
// window procedure does. It does not spin a loop of its own inside DefWindowProc: that way the
// thread's message loop (and a test pumping it on the test clock) stays in charge of time.

#include "platform/rtl/Threads.h"
#include "platform/win/Focus.h"
#include "platform/win/WindowsInternal.h"

#include <atomic>

using namespace WinInternal;

namespace {

// The repeat timer of a held arrow or track press, on the pressed window; far above the ids
// applications choose.
constexpr UINT_PTR RepeatTimerId = 0xFFFF5C01;

struct TGesture {
    HWND hwnd = nullptr;
    Cardinal thread = 0;
    int bar = -1;  // SB_HORZ or SB_VERT; -1 for the caption
    TNcPart part = TNcPart::None;
    TPoint pointer{};   // screen
    bool over = false;  // the pointer is over the pressed part
    int grab = 0;       // thumb: the pointer's distance from the thumb's leading edge
    int trackPos = 0;
    unsigned serial = 0;  // tells one gesture from the next after a message was sent
};

TGesture& Gesture() {
    static auto& gesture = *new TGesture;  // never destroyed: exit handlers may still use it
    return gesture;
}
unsigned lastSerial = 0;
// The thread of the running gesture (0 for none): every thread's DispatchMessage asks, only
// that thread touches the gesture itself.
std::atomic<Cardinal> gestureThread{0};

bool Running() { return Gesture().hwnd != nullptr; }

TPoint InWindow(const TWindow& w, TPoint screen) {
    TPoint o = WindowOrigin(w);
    return {screen.X - o.X, screen.Y - o.Y};
}

// The part of a standard bar under a point in window coordinates, as the bar stands now.
TNcPart PartAt(const TWindow& w, int bar, TPoint p) {
    TRect r = ScrollBarRect(w, bar);
    if (!PtInRect(&r, p)) return TNcPart::None;
    TScrollBarParts parts = ScrollBarPartsOf(w, bar, r, w.scroll[bar].info.nPos);
    if (PtInRect(&parts.first, p)) return TNcPart::LineUp;
    if (PtInRect(&parts.second, p)) return TNcPart::LineDown;
    if (IsRectEmpty(&parts.thumb) || !PtInRect(&parts.track, p)) return TNcPart::None;
    if (PtInRect(&parts.thumb, p)) return TNcPart::Thumb;
    bool before = parts.vertical ? p.Y < parts.thumb.Top : p.X < parts.thumb.Left;
    return before ? TNcPart::PageUp : TNcPart::PageDown;
}

WORD RequestOf(TNcPart part) {
    switch (part) {
    case TNcPart::LineUp: return SB_LINEUP;
    case TNcPart::LineDown: return SB_LINEDOWN;
    case TNcPart::PageUp: return SB_PAGEUP;
    case TNcPart::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// Sends the scroll request and answers whether the same gesture still runs afterwards (the
// window may end it, or destroy itself, while handling the message).
bool SendScroll(const PWindow& w, int bar, WORD request, int pos) {
    unsigned serial = Gesture().serial;
    // The 16-bit position is all wParam can carry; SIF_TRACKPOS answers the whole of it.
    CallProc(w, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(request, static_cast<int>(pos & 0xFFFF)), 0);
    return Running() && Gesture().serial == serial && !w->destroyed;
}

void SetOver(const PWindow& w, bool over) {
    auto& g = Gesture();
    if (g.over == over) return;
    g.over = over;
    InvalidateFrame(w);
}

void Follow(const PWindow& w) {
    auto& g = Gesture();
    TPoint p = InWindow(*w, g.pointer);
    if (g.part == TNcPart::Close) {
        TRect close = CloseButtonRect(*w);
        SetOver(w, PtInRect(&close, p));
        return;
    }
    if (g.part != TNcPart::Thumb) {
        SetOver(w, PartAt(*w, g.bar, p) == g.part);
        return;
    }
    TRect r = ScrollBarRect(*w, g.bar);
    TScrollBarParts parts = ScrollBarPartsOf(*w, g.bar, r, g.trackPos);
    if (IsRectEmpty(&parts.thumb)) return;
    int edge = parts.vertical ? p.Y - g.grab - parts.track.Top : p.X - g.grab - parts.track.Left;
    int pos = ScrollPosFromThumbOffset(*w, g.bar, parts, edge);
    if (pos == g.trackPos) return;
    g.trackPos = pos;
    w->scroll[g.bar].info.nTrackPos = pos;
    InvalidateFrame(w);
    SendScroll(w, g.bar, SB_THUMBTRACK, pos);
}

void Repeat(const PWindow& w) {
    auto& g = Gesture();
    SetOver(w, PartAt(*w, g.bar, InWindow(*w, g.pointer)) == g.part);
    // Over a track the press stops once the thumb has come under the pointer; it goes on if
    // the thumb moves away again.
    if (g.over && !SendScroll(w, g.bar, RequestOf(g.part), 0)) return;
    SetTimer(w->handle, RepeatTimerId, SCROLL_REPEAT_MS, nullptr);
}

// Ends the running gesture. A cancelled one (WM_CANCELMODE, capture lost) only says
// SB_ENDSCROLL: the thumb's last tracked position is not confirmed and no close is asked for.
void Finish(bool cancelled, bool releaseCapture) {
    TGesture g = Gesture();
    Gesture() = TGesture{};
    gestureThread = 0;
    if (!g.hwnd) return;
    auto w = Peek(g.hwnd);
    if (g.part != TNcPart::Thumb && g.part != TNcPart::Close && w) {
        DWORD error = GetLastError();
        KillTimer(g.hwnd, RepeatTimerId);
        SetLastError(error);
    }
    if (releaseCapture && GetCapture() == g.hwnd) ReleaseCapture();
    if (!w || w->destroyed || w->destroying) return;
    InvalidateFrame(w);
    if (g.part == TNcPart::Close) {
        TRect close = CloseButtonRect(*w);
        bool allowed = !(w->cls && (w->cls->info.style & CS_NOCLOSE));
        if (!cancelled && allowed && PtInRect(&close, InWindow(*w, g.pointer)))
            PostMessage(g.hwnd, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(g.pointer.X, g.pointer.Y));
        return;
    }
    UINT message = g.bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    if (g.part == TNcPart::Thumb && !cancelled)
        CallProc(w, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<int>(g.trackPos & 0xFFFF)), 0);
    if (w->destroyed) return;
    CallProc(w, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

}  // namespace

namespace WinInternal {

bool StartNcGesture(const PWindow& w, LRESULT hit, TPoint screen) {
    if (!w || w->destroyed) return false;
    if (Running()) Finish(true, true);
    TGesture g;
    g.pointer = screen;
    g.over = true;
    g.thread = w->thread;
    TPoint p = InWindow(*w, screen);
    if (hit == HTCLOSE) {
        TRect close = CloseButtonRect(*w);
        if (!PtInRect(&close, p)) return false;
        g.part = TNcPart::Close;
    } else if (hit == HTVSCROLL || hit == HTHSCROLL) {
        g.bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
        g.part = PartAt(*w, g.bar, p);
        UINT disabled = w->scroll[g.bar].disabled;
        if (g.part == TNcPart::None || (g.part == TNcPart::LineUp && (disabled & ESB_DISABLE_LTUP)) ||
            (g.part == TNcPart::LineDown && (disabled & ESB_DISABLE_RTDN)))
            return false;
        if (g.part == TNcPart::Thumb) {
            SCROLLINFO& si = w->scroll[g.bar].info;
            TScrollBarParts parts = ScrollBarPartsOf(*w, g.bar, ScrollBarRect(*w, g.bar), si.nPos);
            g.grab = parts.vertical ? p.Y - parts.thumb.Top : p.X - parts.thumb.Left;
            g.trackPos = si.nPos;
            si.nTrackPos = si.nPos;
        }
    } else {
        return false;
    }
    SetCapture(w->handle);
    if (w->destroyed || GetCapture() != w->handle) return false;
    g.hwnd = w->handle;
    g.serial = ++lastSerial;
    Gesture() = g;
    gestureThread = g.thread;
    InvalidateFrame(w);
    if (g.part == TNcPart::Close || g.part == TNcPart::Thumb) return true;
    if (SendScroll(w, g.bar, RequestOf(g.part), 0)) SetTimer(w->handle, RepeatTimerId, SCROLL_FIRST_REPEAT_MS, nullptr);
    return true;
}

bool NcGestureTakes(const MSG& msg) {
    if (gestureThread.load() != GetCurrentThreadId()) return false;
    auto& g = Gesture();
    if (!g.hwnd) return false;
    bool timer = msg.message == WM_TIMER && msg.hwnd == g.hwnd && msg.wParam == RepeatTimerId;
    bool mouse = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                 (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK);
    if (!timer && !mouse) return false;
    auto w = Peek(g.hwnd);
    if (!w) {
        Finish(true, true);
        return false;
    }
    if (timer) {
        if (g.part != TNcPart::Thumb && g.part != TNcPart::Close) Repeat(w);
        return true;
    }
    // The gesture has the mouse to itself, whichever window a message was queued for.
    g.pointer = msg.pt;
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
        Follow(w);
        if (Running() && Gesture().hwnd == w->handle) Finish(false, true);
        return true;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) Follow(w);
    return true;
}

void CancelNcGesture(HWND hwnd) {
    if (Running() && Gesture().hwnd == hwnd) Finish(true, true);
}

void CaptureMovedFrom(HWND oldCapture, HWND newCapture) {
    if (Running() && Gesture().hwnd == oldCapture && newCapture != oldCapture) Finish(true, false);
}

TNcPart PressedNcPart(const TWindow& w, int bar, int* trackPos) {
    const auto& g = Gesture();
    if (!g.hwnd || g.hwnd != w.handle || g.bar != bar) return TNcPart::None;
    if (g.part == TNcPart::Thumb) {
        if (trackPos) *trackPos = g.trackPos;
        return TNcPart::Thumb;
    }
    return g.over ? g.part : TNcPart::None;
}

void ResetNcGesture() {
    Gesture() = TGesture{};
    gestureThread = 0;
}

}  // namespace WinInternal
