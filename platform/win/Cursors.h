#pragma once
// Cursor shapes: the standard ones by IDC_ identifier, as handles the display maps to its
// own pointer shapes, and cursors made from masks. A standard cursor's icon information is a
// 32 x 32 colour cursor whose AND mask is opaque over the box its shape covers, for code that
// places things below the pointer; the display draws its own pointer shapes.

#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"

inline LPCWSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<NativeUInt>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<NativeUInt>(name) >> 16) == 0; }

inline LPCWSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCWSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCWSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCWSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCWSTR const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline LPCWSTR const IDC_SIZE = MAKEINTRESOURCE(32640);
inline LPCWSTR const IDC_ICON = MAKEINTRESOURCE(32641);
inline LPCWSTR const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline LPCWSTR const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline LPCWSTR const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline LPCWSTR const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline LPCWSTR const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline LPCWSTR const IDC_NO = MAKEINTRESOURCE(32648);
inline LPCWSTR const IDC_HAND = MAKEINTRESOURCE(32649);
inline LPCWSTR const IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline LPCWSTR const IDC_HELP = MAKEINTRESOURCE(32651);

// The standard cursors with a null module, a module's named cursor resources (below); null
// with ERROR_RESOURCE_NAME_NOT_FOUND for any other name.
HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name);

// A monochrome 32 x 32 cursor resource: 32 rows of 32 characters, top row first, where '.'
// lets the screen show through, '#' is black and 'o' white; the hot spot in pixels.
struct TCursorResourceImage {
    const char* Rows[32] = {};
    DWORD XHotspot = 0;
    DWORD YHotspot = 0;
};
// Puts a named cursor resource into a module, as the module's resource file would (names
// compare without case). From then on LoadCursor(module, name) makes a new cursor of it each
// time, which the caller frees with DestroyCursor. A second image under the same name
// replaces the first.
void AddCursorResource(HINSTANCE instance, LPCWSTR name, const TCursorResourceImage& image);
// Answers the previous cursor; a handle that is not a cursor is refused (null answered,
// cursor unchanged).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The display counter: the cursor shows while it is >= 0. Answers the new count.
int ShowCursor(BOOL show);
// The IDC_ number of a standard cursor handle, 0 for anything else (for the display).
WORD CursorResourceId(HCURSOR cursor);

constexpr LONG ERROR_INVALID_ICON_HANDLE = 1400;

// hbmMask is monochrome, set where the screen shows through; without a colour bitmap it is
// twice as high as the cursor: the AND mask above, the XOR mask below.
struct ICONINFO {
    BOOL fIcon = FALSE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

// New copies of the cursor's bitmaps, which the caller deletes; FALSE with
// ERROR_INVALID_CURSOR_HANDLE for anything that is not a cursor or icon.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// A cursor (fIcon FALSE) or icon from copies of the given bitmaps. A colourless cursor needs a
// monochrome mask; with a colour image the mask may be of any depth (white shows through) or
// absent (the image's alpha decides). Null for bad or mismatched bitmaps.
HICON CreateIconIndirect(const ICONINFO* info);
// The number of cursors and icons made and not yet destroyed (tests check that nothing leaks).
std::size_t IconCount();
// Frees a cursor or icon made by CreateIconIndirect; standard cursors are shared and stay.
BOOL DestroyIcon(HICON icon);
inline BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }
