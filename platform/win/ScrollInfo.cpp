/*
 * Keeps the scroll state of windows: range, page, position and disabled arrows, one record each
 * for the horizontal and vertical frame bars and for a scroll bar control. Position and range
 * setters go through SetScrollInfo, which merges the masked fields, normalises the record and then
 * shows, disables or hides a frame bar to match. The simple getters read through GetScrollInfo,
 * while GetScrollBarInfo joins the record with the bar's geometry on screen. A record's used flag
 * marks a bar that has been set up, even when its style bit is off.
 */
#include "platform/win/ScrollInfo.h"

#include "platform/win/Modules.h"
#include "platform/win/Windows.h"
#include "platform/win/WindowsInternal.h"

#include <algorithm>
#include <iterator>

using namespace WinInternal;

namespace {

// Only meaningful for the frame bars; callers rule out SB_CTL first, which would otherwise be
// taken for the vertical bar.
DWORD StyleBit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

// The check guards the array index and also refuses SB_BOTH. The pointer leads into the window, so
// it is good only while w is held.
TScrollBar* BarOf(const PWindow& w, int bar) {
    if (bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    return &w->scroll[bar];
}

// Whether the bar has anything to scroll: a page smaller than the range.
bool Scrollable(const SCROLLINFO& si) {
    // nMax is inclusive: 0 to 99 holds 100 units, so a page of 99 can scroll and a page of 100
    // cannot.
    return si.nMax > si.nMin && static_cast<long long>(si.nPage) <= static_cast<long long>(si.nMax) - si.nMin;
}

// Brings the record into a consistent state: the range first, then the page, then the position, as
// each limit depends on the one before. With 0 to 99 and a page of 20, the last position is 99 -
// 19 = 80, so 95 becomes 80. The arithmetic is 64-bit because a full int range would overflow.
void NormaliseScrollInfo(SCROLLINFO& si) {
    if (si.nMax < si.nMin) si.nMax = si.nMin;
    long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
    if (static_cast<long long>(si.nPage) > range) si.nPage = static_cast<UINT>(range);
    // A page of 0 behaves like 1 here, which lets the position reach nMax.
    long long maxPos = static_cast<long long>(si.nMax) - std::max<long long>(static_cast<long long>(si.nPage) - 1, 0);
    si.nPos = static_cast<int>(std::clamp<long long>(si.nPos, si.nMin, std::max<long long>(maxPos, si.nMin)));
    si.nTrackPos = std::clamp(si.nTrackPos, si.nMin, si.nMax);
}

void SetBarVisible(const PWindow& w, int bar, bool show) {
    DWORD bit = StyleBit(bar);
    bool shown = w->style & bit;
    // Stopping here when nothing changes spares the window a needless frame recalculation.
    if (shown == show) return;
    if (show)
        w->style |= bit;
    else
        w->style &= ~bit;
    // Changing the style bit alone does not move the client area; SWP_FRAMECHANGED has the frame
    // calculated again.
    SetWindowPos(w->handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void RedrawBar(const PWindow& w, int bar) {
    if (bar == SB_CTL)
        Redraw(w, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    else
        InvalidateFrame(w);  // the bar lies in the frame: the client area keeps its pixels
}

}  // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    auto w = Find(hwnd);
    if (!w) return 0;
    auto sb = BarOf(w, bar);
    if (!sb) return 0;
    // The shorter size accepted is the structure without its last field, nTrackPos, which this
    // function does not read.
    if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return 0;
    }
    SCROLLINFO& si = sb->info;
    if (info->fMask & SIF_RANGE) {
        si.nMin = info->nMin;
        si.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
    if (info->fMask & SIF_POS) si.nPos = info->nPos;
    // Runs after all fields are merged, so a new range and position sent together are judged
    // against each other and not against old values.
    NormaliseScrollInfo(si);
    sb->used = true;
    // Only a new range or page can show or hide a frame bar; setting the position alone leaves it
    // as it is.
    if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
        if (Scrollable(si)) {
            sb->disabled = ESB_ENABLE_BOTH;
            SetBarVisible(w, bar, true);
        } else if (info->fMask & SIF_DISABLENOSCROLL) {
            sb->disabled = ESB_DISABLE_BOTH;
            SetBarVisible(w, bar, true);
        } else {
            SetBarVisible(w, bar, false);
        }
    }
    if (redraw) RedrawBar(w, bar);
    // The position after clamping, which may differ from the one asked for.
    return si.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    auto w = Find(hwnd);
    if (!w) return FALSE;
    auto sb = BarOf(w, bar);
    if (!sb || !info) return FALSE;
    // A frame bar also counts as present when the window merely has its style; a control must have
    // been set up first.
    if (!sb->used && (bar == SB_CTL || !(w->style & StyleBit(bar)))) {
        SetLastError(static_cast<DWORD>(ERROR_NO_SCROLLBARS));
        return FALSE;
    }
    const SCROLLINFO& si = sb->info;
    if (info->fMask & SIF_RANGE) {
        info->nMin = si.nMin;
        info->nMax = si.nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
    if (info->fMask & SIF_POS) info->nPos = si.nPos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nTrackPos;
    return TRUE;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    auto w = Find(hwnd);
    if (!w) return 0;
    auto sb = BarOf(w, bar);
    if (!sb) return 0;
    // Read before the update, because SetScrollInfo answers the new position.
    int old = sb->info.nPos;
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    if (!minPos || !maxPos || !GetScrollInfo(hwnd, bar, &si)) return FALSE;
    *minPos = si.nMin;
    *maxPos = si.nMax;
    return TRUE;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    // Subtracted in 64 bits: -2000000000 to 2000000000 spans 4000000000 and is refused, where int
    // arithmetic would overflow.
    if (static_cast<long long>(maxPos) - minPos > INT32_MAX) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_SCROLLBAR_RANGE));
        return FALSE;
    }
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    // SetScrollInfo's 0 could also be a valid position, so the window is checked separately.
    if (!Find(hwnd)) return FALSE;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    auto w = Find(hwnd);
    if (!w) return FALSE;
    switch (bar) {
    // A scroll bar control is a window of its own, so it is shown or hidden as one.
    case SB_CTL: return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    case SB_HORZ:
    case SB_VERT: w->scroll[bar].used = true; SetBarVisible(w, bar, show); return TRUE;
    case SB_BOTH:
        w->scroll[SB_HORZ].used = w->scroll[SB_VERT].used = true;
        SetBarVisible(w, SB_HORZ, show);
        SetBarVisible(w, SB_VERT, show);
        return TRUE;
    default: SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER)); return FALSE;
    }
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    auto w = Find(hwnd);
    if (!w) return FALSE;
    // Both parameters are unsigned, so a negative bar arrives as a large number and is refused as
    // well.
    if (bar > SB_BOTH || arrows > ESB_DISABLE_BOTH) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    bool changed = false;
    for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
        // SB_BOTH means the two frame bars, not the control.
        bool selected = bar == SB_BOTH ? (b != SB_CTL) : static_cast<UINT>(b) == bar;
        if (!selected) continue;
        if (w->scroll[b].disabled != arrows) {
            // The value replaces the previous arrow state; it is not added to it.
            w->scroll[b].disabled = arrows;
            changed = true;
            RedrawBar(w, b);
        }
    }
    // FALSE also means that the bar was already in the requested state.
    return changed ? TRUE : FALSE;
}

namespace {

// The bar is off the screen when its window is hidden or the bar lies outside every
// ancestor's client area.
bool OffScreen(HWND hwnd, const TRect& screenRect) {
    if (!IsWindowVisible(hwnd)) return true;
    for (HWND parent = GetAncestor(hwnd, GA_PARENT); parent && parent != GetDesktopWindow();
         parent = GetAncestor(parent, GA_PARENT)) {
        TRect client;
        GetClientRect(parent, &client);
        TPoint origin{0, 0};
        ClientToScreen(parent, &origin);
        OffsetRect(&client, origin.X, origin.Y);
        TRect common;
        // A single ancestor whose client area misses the bar settles it.
        if (!IntersectRect(&common, &client, &screenRect)) return true;
    }
    return false;
}

}  // namespace

BOOL GetScrollBarInfo(HWND hwnd, LONG idObject, SCROLLBARINFO* info) {
    auto w = Find(hwnd);
    if (!w || !info || info->cbSize != sizeof(SCROLLBARINFO)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    int bar = idObject == OBJID_HSCROLL ? SB_HORZ : idObject == OBJID_VSCROLL ? SB_VERT
            : idObject == OBJID_CLIENT ? SB_CTL : -1;
    if (bar < 0) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    std::fill(std::begin(info->rgstate), std::end(info->rgstate), 0);
    TRect r;
    if (bar == SB_CTL) GetClientRect(hwnd, &r);
    else r = ScrollBarRect(*w, bar);
    const TScrollBar& sb = w->scroll[bar];
    // The parts are computed while r is still in window or client coordinates, and the thumb
    // offsets below are relative to the bar. Moving r to the screen earlier would break both.
    TScrollBarParts parts = ScrollBarPartsOf(*w, bar, r, sb.info.nPos);
    bool vertical = bar == SB_CTL ? parts.vertical : bar == SB_VERT;
    info->dxyLineButton = vertical ? parts.first.Height() : parts.first.Width();
    info->xyThumbTop = vertical ? parts.thumb.Top - r.Top : parts.thumb.Left - r.Left;
    info->xyThumbBottom = vertical ? parts.thumb.Bottom - r.Top : parts.thumb.Right - r.Left;
    // Window coordinates to the screen.
    TRect window;
    GetWindowRect(hwnd, &window);
    // A control's rectangle came from its client area, a frame bar's from the window's corner, so
    // each needs its own origin.
    if (bar == SB_CTL) {
        TPoint origin{0, 0};
        ClientToScreen(hwnd, &origin);
        OffsetRect(&r, origin.X, origin.Y);
    } else {
        OffsetRect(&r, window.Left, window.Top);
    }
    info->rcScrollBar = r;
    // Entry 0 describes the whole bar, 1 and 5 the arrows at its two ends and 3 the thumb.
    DWORD& state = info->rgstate[0];
    if (IsRectEmpty(&r)) state |= STATE_SYSTEM_INVISIBLE;
    else if (OffScreen(hwnd, r)) state |= STATE_SYSTEM_OFFSCREEN;
    if (sb.disabled == ESB_DISABLE_BOTH || !IsWindowEnabled(hwnd) || !Scrollable(sb.info))
        state |= STATE_SYSTEM_UNAVAILABLE;
    if (sb.disabled & ESB_DISABLE_LTUP) info->rgstate[1] |= STATE_SYSTEM_UNAVAILABLE;
    if (sb.disabled & ESB_DISABLE_RTDN) info->rgstate[5] |= STATE_SYSTEM_UNAVAILABLE;
    if (IsRectEmpty(&parts.thumb)) info->rgstate[3] |= STATE_SYSTEM_INVISIBLE;
    // Comes last so that an unavailable bar marks all of its parts, whatever was set for them
    // above.
    if (state & STATE_SYSTEM_UNAVAILABLE)
        for (int i = 1; i <= CCHILDREN_SCROLLBAR; ++i) info->rgstate[i] |= STATE_SYSTEM_UNAVAILABLE;
    return TRUE;
}

namespace {

// Registers the function by name during static initialisation; the constant exists only to make
// the lambda run.
const bool scrollInfoExported = [] {
    RegisterModuleFunction(u"user32", "GetScrollBarInfo", &GetScrollBarInfo);
    return true;
}();

}  // namespace
