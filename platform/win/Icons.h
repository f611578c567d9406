#pragma once
// Icons: a colour bitmap and a mask kept together under one handle. The bitmaps given to
// CreateIconIndirect are copied, and GetIconInfo hands out copies the caller deletes, so an
// icon never shares pixels with anything else.

#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;   // white where the background shows through
    HBITMAP hbmColor = nullptr;  // 32 bits per pixel, its alpha kept
};

HICON CreateIconIndirect(ICONINFO* info);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
// The number of icons alive (tests check that nothing leaks).
std::size_t IconCount();
