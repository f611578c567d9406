#pragma once
// Exchanges two integers. The control library and the grid both offer it to their users; one
// definition here serves a program that links both.

#include "platform/rtl/Types.h"

#include <utility>

inline void SwapIntegers(Integer& A, Integer& B) { std::swap(A, B); }
