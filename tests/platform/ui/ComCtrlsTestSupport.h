#pragma once
// What the list and tree view tests share: item texts as plain strings for comparisons.
#include "platform/rtl/Types.h"

#include <string>

// The ASCII texts the tests give their items, back as std::string.
inline std::string Narrow(const String& s) { return std::string(s.begin(), s.end()); }
