#pragma once
// The plain colours the drawing tests paint with and look for, named once for every test file.

#include "platform/win/WinTypes.h"

namespace TestColors {
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
}  // namespace TestColors
