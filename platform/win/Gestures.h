#pragma once
// Touch gestures and DPI scaling as the window system reports them. Gestures arrive as
// WM_GESTURENOTIFY (a GESTURENOTIFYSTRUCT in lParam) and WM_GESTURE (the gesture identifier in
// wParam, a gesture-information handle in lParam); tests inject both. The process is not DPI
// aware and the screen has 96 dpi, so logical and physical points are the same. All of them
// are also exported by the "user32" module, where callers bind them by name.

#include "platform/win/Messages.h"

constexpr DWORD GID_BEGIN = 1;
constexpr DWORD GID_END = 2;
constexpr DWORD GID_ZOOM = 3;
constexpr DWORD GID_PAN = 4;
constexpr DWORD GID_ROTATE = 5;
constexpr DWORD GID_TWOFINGERTAP = 6;
constexpr DWORD GID_PRESSANDTAP = 7;

constexpr DWORD GF_BEGIN = 0x00000001;
constexpr DWORD GF_INERTIA = 0x00000002;
constexpr DWORD GF_END = 0x00000004;

constexpr DWORD GC_ALLGESTURES = 0x00000001;
constexpr DWORD GC_PAN = 0x00000001;
constexpr DWORD GC_PAN_WITH_SINGLE_FINGER_VERTICALLY = 0x00000002;
constexpr DWORD GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY = 0x00000004;
constexpr DWORD GC_PAN_WITH_GUTTER = 0x00000008;
constexpr DWORD GC_PAN_WITH_INERTIA = 0x00000010;

struct POINTS {
    SHORT x = 0;
    SHORT y = 0;
};

struct HGESTUREINFO__ {};
using HGESTUREINFO = HGESTUREINFO__*;

// The gesture record; its size is the native layout's (cbSize must say so).
struct GESTUREINFO {
    UINT cbSize = sizeof(GESTUREINFO);
    DWORD dwFlags = 0;
    DWORD dwID = 0;
    HWND hwndTarget = nullptr;
    POINTS ptsLocation;  // screen coordinates
    DWORD dwInstanceID = 0;
    DWORD dwSequenceID = 0;
    UInt64 ullArguments = 0;
    UINT cbExtraArgs = 0;
};

struct GESTURENOTIFYSTRUCT {
    UINT cbSize = sizeof(GESTURENOTIFYSTRUCT);
    DWORD dwFlags = 0;
    HWND hwndTarget = nullptr;
    POINTS ptsLocation;
    DWORD dwInstanceID = 0;
};

struct GESTURECONFIG {
    DWORD dwID = 0;
    DWORD dwWant = 0;
    DWORD dwBlock = 0;
};

// FALSE with ERROR_INVALID_HANDLE for a handle that is not open, ERROR_INVALID_PARAMETER when
// the record's cbSize is not sizeof(GESTUREINFO).
BOOL GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info);
BOOL CloseGestureInfoHandle(HGESTUREINFO handle);
// Keeps the configuration per window and gesture identifier; cbSize must be
// sizeof(GESTURECONFIG).
BOOL SetGestureConfig(HWND hwnd, DWORD reserved, UINT count, const GESTURECONFIG* configs, UINT cbSize);
// The configuration set for each identifier asked for in configs[i].dwID (0 want, 0 block when
// none was set).
BOOL GetGestureConfig(HWND hwnd, DWORD reserved, DWORD flags, UINT* count, GESTURECONFIG* configs, UINT cbSize);
BOOL LogicalToPhysicalPoint(HWND hwnd, TPoint* point);
BOOL PhysicalToLogicalPoint(HWND hwnd, TPoint* point);
BOOL IsProcessDPIAware();

// Test input: sends WM_GESTURENOTIFY for a touch at a screen point, then (for the second)
// WM_GESTURE with a handle to a copy of the record, closing the handle afterwards when the
// window did not. Both answer the window's result.
LRESULT SendGestureNotifyForTest(HWND hwnd, TPoint screen);
LRESULT SendGestureForTest(HWND hwnd, const GESTUREINFO& info);
// Gesture-information handles still open (to show that none leaks).
std::size_t OpenGestureInfoHandles();
