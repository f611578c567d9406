#pragma once
// The common-controls library ("comctl32"): its initialisation, which callers make before they
// create controls. The controls here are always registered, so it has nothing to do.

#include "platform/win/Messages.h"

void InitCommonControls();

// Notifications every common control sends through WM_NOTIFY.
constexpr UINT NM_FIRST = 0;
constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_RDBLCLK = NM_FIRST - 6;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;

// Items whose text or image the parent gives when asked (GETDISPINFO notifications).
inline LPWSTR const LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(NativeInt(-1));
constexpr int I_IMAGECALLBACK = -1;
