#pragma once
// Painting: update regions, WM_PAINT/WM_NCPAINT/WM_ERASEBKGND, window device contexts and
// scrolling of window contents.
//
// Each top-level window owns a 32-bit surface the size of its window rectangle; a child
// draws into its own part of its top-level window's surface. A window DC draws in the
// window's coordinates (client or whole window) and only ever changes the pixels of the
// window's visible part: inside every ancestor's client area, outside siblings above it when
// it has WS_CLIPSIBLINGS and outside its children when it has WS_CLIPCHILDREN. Hidden windows
// keep no update region; showing a window invalidates all of it.

#include "platform/win/Windows.h"

#include <memory>

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;  // TRUE when the background still has to be erased
    TRect rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// GetDCEx flags.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_EXCLUDEUPDATE = 0x00000100;
constexpr DWORD DCX_INTERSECTUPDATE = 0x00000200;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;

// ScrollWindowEx flags.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
constexpr UINT SW_SMOOTHSCROLL = 0x0010;

// Rectangles and regions are in client coordinates. A null rectangle or region means the
// whole client area (the whole window with RDW_FRAME). Without RDW_ALLCHILDREN or
// RDW_NOCHILDREN the children are included unless the window has WS_CLIPCHILDREN.
// RDW_UPDATENOW / RDW_ERASENOW paint (erase) at once instead of waiting for WM_PAINT.
BOOL RedrawWindow(HWND hwnd, const TRect* update, HRGN updateRgn, UINT flags);
// A null window invalidates every top-level window.
BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const TRect* rect);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
// Whether the window has anything to paint; with erase TRUE a pending erase (and frame)
// is done first.
BOOL GetUpdateRect(HWND hwnd, TRect* rect, BOOL erase);
// Copies the update region (client coordinates) into rgn and answers its complexity.
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
// Sends WM_PAINT to the window and its children now when they have an update region.
BOOL UpdateWindow(HWND hwnd);

// Sends WM_NCPAINT when the frame is invalid and WM_ERASEBKGND when an erase is pending,
// validates the update region and answers a DC clipped to it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// A client-area DC. A null window answers a DC for the screen (measuring, compatible
// bitmaps); drawing on it shows nowhere.
HDC GetDC(HWND hwnd);
// clip is in screen coordinates and belongs to the DC from here on: it is deleted when the
// DC is released.
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
HDC GetWindowDC(HWND hwnd);
// Answers 1 when dc was a DC of hwnd (or of the screen for null) and is released now.
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);

// Moves the pixels of the client area (or of scroll, limited to clip) by dx, dy, and
// reports (and with SW_INVALIDATE invalidates) only what the move uncovers, including pixels
// whose source was not visible. The part of the update region inside the area moves along.
// SW_SCROLLCHILDREN moves the children too. Answers the complexity of the uncovered region.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN updateRgn, TRect* update,
                   UINT flags);
// The same with SW_INVALIDATE | SW_ERASE, scrolling children when scroll is null.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip);

// The surface of a top-level window (its pixels as the display shows them), with every open
// window DC's drawing included. Null for a child or an invalid handle.
std::shared_ptr<TGdiBitmap> GetWindowSurface(HWND topLevel);
// One pixel of a top-level window's surface, in window coordinates; CLR_INVALID outside.
COLORREF GetWindowSurfacePixel(HWND topLevel, int x, int y);
