#pragma once
// Per-window scroll information for the standard scroll bars (SB_HORZ, SB_VERT) and for a
// scroll-bar control window (SB_CTL).

#include "platform/win/Messages.h"

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_LEFT = ESB_DISABLE_LTUP;
constexpr UINT ESB_DISABLE_UP = ESB_DISABLE_LTUP;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_RIGHT = ESB_DISABLE_RTDN;
constexpr UINT ESB_DISABLE_DOWN = ESB_DISABLE_RTDN;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// A press held on an arrow or in the track of a standard scroll bar repeats: the first
// repeat comes SCROLL_FIRST_REPEAT_MS after the press, the next ones every SCROLL_REPEAT_MS,
// the classic keyboard-like rhythm.
constexpr UINT SCROLL_FIRST_REPEAT_MS = 400;
constexpr UINT SCROLL_REPEAT_MS = 50;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using TScrollInfo = SCROLLINFO;

// The page is kept within the range's size and the position within [nMin, nMax - nPage + 1].
// A standard bar whose page covers the whole range is hidden (disabled instead with
// SIF_DISABLENOSCROLL) and shown again when there is something to scroll; showing or hiding
// it recalculates the frame. Answers the new position.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
// FALSE (ERROR_NO_SCROLLBARS) for a window without that bar. While the thumb of a standard
// bar is dragged, SIF_TRACKPOS answers the position it is dragged to (the full 32 bits that
// SB_THUMBTRACK's 16-bit wParam cannot carry).
//
// The mouse on a standard bar (DefWindowProc's WM_NCLBUTTONDOWN on HTHSCROLL / HTVSCROLL)
// sends WM_HSCROLL / WM_VSCROLL with lParam 0: SB_LINEUP / SB_LINEDOWN for an arrow and
// SB_PAGEUP / SB_PAGEDOWN for the track, repeated while the button stays down over the part
// (the track stops repeating once the thumb reaches the pointer); SB_THUMBTRACK for each new
// position while the thumb is dragged and SB_THUMBPOSITION where it is let go; SB_ENDSCROLL
// at the end of every gesture, also when WM_CANCELMODE or a change of capture cuts it short.
// A disabled arrow does nothing. The window moves the position itself (SetScrollInfo).
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int GetScrollPos(HWND hwnd, int bar);
// Answers the previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// FALSE when the arrows were already in that state.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// GetScrollBarInfo: a standard bar of a window (OBJID_HSCROLL, OBJID_VSCROLL) or a
// scroll-bar control (OBJID_CLIENT). rgstate[0] is the bar's own state, 1-5 its top or left
// arrow, page-up area, thumb, page-down area and bottom or right arrow.
constexpr LONG OBJID_HSCROLL = -6;
constexpr LONG OBJID_VSCROLL = -5;
constexpr LONG OBJID_CLIENT = -4;
constexpr DWORD STATE_SYSTEM_UNAVAILABLE = 0x00000001;
constexpr DWORD STATE_SYSTEM_PRESSED = 0x00000008;
constexpr DWORD STATE_SYSTEM_INVISIBLE = 0x00008000;
constexpr DWORD STATE_SYSTEM_OFFSCREEN = 0x00010000;
constexpr int CCHILDREN_SCROLLBAR = 5;

struct SCROLLBARINFO {
    DWORD cbSize = sizeof(SCROLLBARINFO);
    TRect rcScrollBar;  // screen coordinates
    int dxyLineButton = 0;
    int xyThumbTop = 0;  // relative to the bar's rectangle
    int xyThumbBottom = 0;
    int reserved = 0;
    DWORD rgstate[CCHILDREN_SCROLLBAR + 1] = {};
};
static_assert(sizeof(SCROLLBARINFO) == 60, "the record callers size by cbSize");

// FALSE for a bad window, object or cbSize. Also exported from the "user32" module.
BOOL GetScrollBarInfo(HWND hwnd, LONG idObject, SCROLLBARINFO* info);
