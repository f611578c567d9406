#pragma once
// Rectangles and points of windows in other windows' coordinates, the deepest visible window
// under a screen point, window recreation requests and captions without hotkey prefixes. None
// of them raises: a failing system call gives the empty rectangle.

#include "platform/ui/Controls.h"
#include "platform/win/WinTypes.h"

// With AClientCoordinates the point goes from the source's client coordinates to the
// target's; otherwise from the source's window coordinates to the target's.
TPoint MapWindowPoint(HWND ASource, HWND ADestination, const TPoint& P, bool AClientCoordinates = true);
// The rectangle moved by the offset its top-left corner gets; its size is kept.
TRect MapWindowRect(HWND ASource, HWND ADestination, const TRect& R, bool AClientCoordinates = true);
// CM_RECREATEWND, posted to the window when postponed, else performed at once; nothing for a
// control without a window.
void RequestControlRecreate(TWinControl* AControl, bool APostponed = false);
TPoint ClientToScreenPoint(HWND AHandle, const TPoint& P);
TRect GetClientRectOrEmpty(HWND AHandle);
TRect GetWindowRectOrEmpty(HWND AHandle);
// The width of the left and the height of the top non-client parts.
TPoint WindowClientOffset(HWND AHandle);
TRect GetControlWindowRect(TWinControl* AControl);
TRect GetWindowBoundsAtOrigin(HWND AHandle);
TRect GetControlWindowBounds(TWinControl* AControl);
// The deepest visible window under the point, or 0.
HWND WindowFromScreenPoint(const TPoint& P);
// "&x" gives "x" and "&&" one "&". A final lone "&" becomes "_" with ATrailingPrefix, and is
// dropped without it (the text layout wants plain text then).
String StripHotkeyPrefixes(const String& ACaption, bool ATrailingPrefix = true);
