#pragma once
// Helpers several of this suite's files share, written once so that the files can compile
// together in one translation unit.
#include "controls/core/dxCore.h"
#include "platform/win/Windows.h"

// A pixel as the bitmap stores it (blue first), from its channels in reading order.
inline TRGBQuad Quad(Byte r, Byte g, Byte b, Byte a = 0) { return TRGBQuad{b, g, r, a}; }

// A window procedure that leaves every message to the default handling.
inline LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}
