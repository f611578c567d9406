#pragma once
// Screenshots of windows: what the reference-image tests compare and what scripted runs keep.

#include "platform/win/Windows.h"

// The window's rectangle (frame included) as a new 32-bit bitmap the caller deletes, read from
// its top-level window's surface.
HBITMAP CaptureWindow(HWND hwnd);
