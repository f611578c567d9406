#pragma once
// Keyboard focus, activation of top-level windows and mouse capture.

#include "platform/win/Messages.h"

// WM_KILLFOCUS to the old focus (wParam the new one), WM_SETFOCUS to the new (wParam the old).
// Activates the new focus's top-level window first. A disabled or hidden window, or one of
// another thread, is refused. Null removes the focus. Answers the previous focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Activation: the old active window gets WM_NCACTIVATE(FALSE) and WM_ACTIVATE(WA_INACTIVE),
// WM_ACTIVATEAPP goes to the thread's top-level windows when the application becomes active
// or inactive, the new one comes to the top and gets WM_NCACTIVATE(TRUE) and
// WM_ACTIVATE(WA_ACTIVE), whose default processing focuses it. Answers the previous one.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Every mouse message goes to the capture window until it is released; the window losing it
// gets WM_CAPTURECHANGED (lParam the new capture). Answers the previous capture.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// Makes the application inactive (the display calls it when another program takes over):
// the active window is deactivated and the windows get WM_ACTIVATEAPP(FALSE).
void DeactivateApplication();
