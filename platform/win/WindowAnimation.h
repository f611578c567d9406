#pragma once
// The animate-window function: shows or hides a window with a slide or fade effect. Here the
// window is shown or hidden at once; the flags and duration asked last are kept for tests.

#include "platform/win/Windows.h"

constexpr DWORD AW_HOR_POSITIVE = 0x00000001;
constexpr DWORD AW_HOR_NEGATIVE = 0x00000002;
constexpr DWORD AW_VER_POSITIVE = 0x00000004;
constexpr DWORD AW_VER_NEGATIVE = 0x00000008;
constexpr DWORD AW_CENTER = 0x00000010;
constexpr DWORD AW_HIDE = 0x00010000;
constexpr DWORD AW_ACTIVATE = 0x00020000;
constexpr DWORD AW_SLIDE = 0x00040000;
constexpr DWORD AW_BLEND = 0x00080000;

// Exported by the user32 module as "AnimateWindow". FALSE for an unknown window.
BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags);

struct TWindowAnimationRecord {
    HWND Window = nullptr;
    DWORD Time = 0;
    DWORD Flags = 0;
    Integer Count = 0;
};
// What the calls asked since the last reset.
const TWindowAnimationRecord& LastWindowAnimation();
void ResetWindowAnimationRecord();
