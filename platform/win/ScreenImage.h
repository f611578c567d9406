#pragma once
// The screen as our windows make it up: every visible top-level window's surface laid over the
// desktop colour from the bottom of the z-order up, each within its window region. A layered
// window lets the pixels of its colour key through (LWA_COLORKEY) and is blended over what
// lies under it at its constant alpha (LWA_ALPHA); other windows cover what lies under them.
// The display shows a layered window's part of this image, so it is translucent over our own
// windows without help from the X server; a screen capture reads the same image.

#include "platform/win/Windows.h"

#include <vector>

// The screen's pixels inside area (screen coordinates) as 0x00RRGGBB values, row by row, with
// the windows above `top` left out (all of them when top is null).
std::vector<DWORD> ComposeScreenArea(const TRect& area, HWND top = nullptr);

// The same pixels as a new 32-bit top-down bitmap of the area's size; the caller deletes it.
// Null for an empty area.
HBITMAP CaptureScreenArea(const TRect& area);

// One pixel of the screen image; CLR_INVALID off the screen.
COLORREF GetScreenPixel(int x, int y);
