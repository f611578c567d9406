#pragma once
// The classes streams may name now: what RegisterClass has registered and UnRegisterClass has
// not taken back, for code that walks them all (a check that every one of them is described).

#include "platform/rtl/Object.h"

#include <vector>

// Every class registered now, in no particular order.
std::vector<TClass> RegisteredClasses();
