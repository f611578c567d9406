#pragma once
// Readings of a window and of message parameters that the control window classes share.

#include "platform/rtl/Types.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

namespace ControlsInternal {

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

inline String TextOf(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    String s(static_cast<std::size_t>(n) + 1, u'\0');
    s.resize(static_cast<std::size_t>(GetWindowText(hwnd, s.data(), n + 1)));
    return s;
}

inline bool KeyDown(int vk) { return GetKeyState(vk) < 0; }

// A message parameter that carries a 32-bit signed value (an index, -1 for none).
inline int Signed(NativeUInt v) { return static_cast<int>(static_cast<Integer>(static_cast<Cardinal>(v))); }

}  // namespace ControlsInternal
