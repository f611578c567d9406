#pragma once
// The X11 display: each visible top-level window is shown as an X window with the pixels of
// its surface, and the X server's input (buttons, motion, wheel, keys, exposure, resizing,
// the close button) becomes input of the window system. Without a display (DISPLAY unset,
// as in the tests) everything runs headless.

#include "platform/ui/Forms.h"

#include <memory>

// Opens the named display (DISPLAY when null); null when there is none to be had.
std::unique_ptr<TDisplayLink> OpenDisplay(const char* name = nullptr);
// Opens the display and gives it to the application's loop for the rest of the process;
// answers whether there is one.
bool AttachDisplay();
// The X window that shows a top-level window (0 when it is not shown), for tests.
unsigned long DisplayWindowOf(TDisplayLink* display, HWND wnd);
