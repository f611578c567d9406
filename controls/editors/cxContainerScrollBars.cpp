// The container's library scroll bars laid over the system scroll bars of its inner control,
// and the size grip in the corner between them.

#include "controls/editors/cxContainer.h"

#include "platform/win/Gdi.h"
#include "platform/win/Modules.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

using TGetScrollBarInfoFunc = BOOL (*)(HWND, LONG, SCROLLBARINFO*);

// The function-local pointer doubles as the on/off switch: null means no binding was made or the
// lookup failed, and AreLibraryScrollBarsUsed then reports false.
TGetScrollBarInfoFunc& BoundGetScrollBarInfo() {
    static TGetScrollBarInfoFunc function = nullptr;
    return function;
}

// Either flag alone is enough to treat a system bar as not shown, so the two are tested together
// as one mask.
constexpr DWORD hiddenSystemBarStates = STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;

}  // namespace

// Looks the function up at run time. A failed lookup leaves null, the same state as unbinding, so
// callers need only one test.
void BindContainerScrollBarInfo(bool ABind) {
    BoundGetScrollBarInfo() =
        ABind ? reinterpret_cast<TGetScrollBarInfoFunc>(GetProcAddress(GetModuleHandle(u"user32"), "GetScrollBarInfo"))
              : nullptr;
}

bool AreLibraryScrollBarsUsed() { return BoundGetScrollBarInfo() != nullptr; }

bool cxGetScrollBarInfo(HWND AWnd, LONG AObject, SCROLLBARINFO& AInfo) {
    TGetScrollBarInfoFunc function = BoundGetScrollBarInfo();
    if (!function || !AWnd) return false;
    // Callers pass an uninitialised structure. It is cleared first, and cbSize must be set before
    // the call because the system function checks it.
    AInfo = SCROLLBARINFO{};
    AInfo.cbSize = sizeof(SCROLLBARINFO);
    return function(AWnd, AObject, &AInfo) != FALSE;
}

void TcxContainer::UpdateScrollBars() {
    // Containers that use the inner control's bars take position and range from it, with a full
    // sync rather than a scroll-only update.
    if (UsesInnerScrollBars())
        SetScrollBarsParameters(false);
    else
        TcxControl::UpdateScrollBars();
}

bool TcxContainer::GetSystemScrollBarInfo(SCROLLBARINFO& AInfo, TScrollBarKind AKind) {
    // The inner window handle is needed for the query and the container's own handle for the later
    // conversion to client coordinates, so both must exist.
    if (IsDestroying() || !Parent() || !HandleAllocated() || !HasInnerControlHandle()) return false;
    return cxGetScrollBarInfo(FInnerControl->Handle(), AKind == sbHorizontal ? OBJID_HSCROLL : OBJID_VSCROLL, AInfo);
}

bool TcxContainer::IsSystemScrollBarVisible(const SCROLLBARINFO& AInfo) {
    // Element 0 of rgstate describes the bar as a whole; the later elements describe its buttons,
    // page areas and thumb.
    return (AInfo.rgstate[0] & hiddenSystemBarStates) == 0;
}

bool TcxContainer::CanEnableScrollBar(IcxControlScrollBar* AScrollBar, const SCROLLBARINFO& AInfo) {
    return AScrollBar->GetControl() && Enabled() && !(AInfo.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
}

// Keeps the size and moves only the origin. With the client origin at screen (100, 200), a bar at
// (280, 200) sized 17 by 90 becomes (180, 0) sized 17 by 90. A bar starting left of or above the
// client area, or larger than the container, gives an empty rectangle, which SyncScrollBar turns
// into a hidden bar.
TRect TcxContainer::ScrollBarRectToClient(const TRect& AScreenRect) {
    const TPoint topLeft = ScreenToClient(AScreenRect.TopLeft());
    if (topLeft.X < 0 || topLeft.Y < 0 || AScreenRect.Width() > Width() || AScreenRect.Height() > Height())
        return TRect{};
    return ::Bounds(topLeft.X, topLeft.Y, AScreenRect.Width(), AScreenRect.Height());
}

void TcxContainer::SetScrollBarVisible(IcxControlScrollBar* AScrollBar, bool AVisible) {
    AScrollBar->SetVisible(AVisible);
    TControl* control = AScrollBar->GetControl();
    if (!AVisible || !control) return;
    if (auto* scrollBar = dynamic_cast<TcxScrollBar*>(control)) scrollBar->SetCtl3D(false);
    // Raised on each show, since the bar shares the container with the inner control and could
    // otherwise end up beneath it.
    control->BringToFront();
}

void TcxContainer::SyncScrollBar(IcxControlScrollBar* AScrollBar) {
    SCROLLBARINFO info;
    // A failed query and a hidden system bar are handled alike: the library bar is hidden and its
    // old bounds are left alone.
    if (!GetSystemScrollBarInfo(info, AScrollBar->GetKind()) || !IsSystemScrollBarVisible(info)) {
        SetScrollBarVisible(AScrollBar, false);
        return;
    }
    AScrollBar->SetEnabled(CanEnableScrollBar(AScrollBar, info));
    const TRect bounds = ScrollBarRectToClient(info.rcScrollBar);
    AScrollBar->SetBoundsRect(bounds);
    SetScrollBarVisible(AScrollBar, bounds.Width() > 0 && bounds.Height() > 0);
}

// With AIsScrolling true the placement and visibility of the bars are left as they are, and only
// the range and position of bars already visible are refreshed. With false each bar is first
// matched to its system counterpart.
void TcxContainer::SetScrollBarsParameters(bool AIsScrolling) {
    if (!FInnerControl || !UsesScrollBars() || IsDestroying() || !AreLibraryScrollBarsUsed()) return;
    // Moving the bars sends messages that ask for this again.
    if (FScrollBarsCalculating) return;
    FScrollBarsCalculating = true;
    // The guard clears the flag on every way out of the function; a flag left set would block all
    // later updates.
    TScopeGuard done([this] { FScrollBarsCalculating = false; });
    for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
        IcxControlScrollBar* bar = kind == sbHorizontal ? HScrollBar() : VScrollBar();
        if (!bar) continue;
        if (!AIsScrolling) SyncScrollBar(bar);
        if (!bar->GetVisible() || !HasInnerControlHandle()) continue;
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        if (!GetScrollInfo(FInnerControl->Handle(), kind == sbHorizontal ? SB_HORZ : SB_VERT, &info)) continue;
        // The page is capped at the maximum: nPage 50 with nMax 30 gives 30. The unsigned nPage is
        // converted first so that both operands have the same signed type.
        const Integer page = std::min<Integer>(Integer(info.nPage), info.nMax);
        bar->SetScrollParams(info.nMin, info.nMax, info.nPos, page, true);
    }
    UpdateSizeGrip();
}

// The corner takes its left and width from the vertical bar and its top and height from the
// horizontal one. The result is relative to the inner window's top left, not its client area: a
// corner at screen (380, 290) in a window at (200, 190) gives (180, 100).
TRect TcxContainer::GetInnerControlSizeGripRect() {
    IcxControlScrollBar* horz = HScrollBar();
    IcxControlScrollBar* vert = VScrollBar();
    if (!horz || !vert || !HasInnerControlHandle()) return TRect{};
    const TPoint corner = ClientToScreen(TPoint{vert->GetLeft(), horz->GetTop()});
    TRect window;
    GetWindowRect(FInnerControl->Handle(), &window);
    return ::Bounds(corner.X - window.Left, corner.Y - window.Top, vert->GetWidth(), horz->GetHeight());
}

void TcxContainer::UpdateSizeGrip() {
    IcxControlScrollBar* horz = HScrollBar();
    IcxControlScrollBar* vert = VScrollBar();
    TcxContainerSizeGripData grip;
    grip.Visible = horz && vert && horz->GetVisible() && vert->GetVisible() && HasInnerControlHandle() &&
                   dynamic_cast<IcxContainerInnerControl*>(FInnerControl) != nullptr;
    if (grip.Visible) grip.Bounds = GetInnerControlSizeGripRect();
    // A repaint is requested only when the grip appears or moves, so repeated updates with
    // unchanged bars cause no flicker.
    if (grip.Visible && (!FSizeGripData.Visible || grip.Bounds != FSizeGripData.Bounds)) {
        TRect window;
        GetWindowRect(FInnerControl->Handle(), &window);
        TRect onScreen = grip.Bounds;
        // WM_NCPAINT expects its region in screen coordinates, while the grip bounds are relative
        // to the window.
        OffsetRect(&onScreen, window.Left, window.Top);
        HRGN region = CreateRectRgnIndirect(&onScreen);
        SendMessage(FInnerControl->Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
        DeleteObject(region);
    }
    FSizeGripData = grip;
}

// R must be in window coordinates, as GetInnerControlSizeGripRect returns them, because a window
// DC has its origin at the window's corner, including the non-client area.
void TcxContainer::PaintSizeGripArea(const TRect& R) {
    if (!HasInnerControlHandle() || IsRectEmpty(&R)) return;
    HDC dc = GetWindowDC(FInnerControl->Handle());
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(ReadPainter()->DefaultSizeGripAreaColor())));
    FillRect(dc, &R, brush);
    DeleteObject(brush);
    ReleaseDC(FInnerControl->Handle(), dc);
}
