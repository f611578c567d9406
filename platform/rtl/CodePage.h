#pragma once
// Conversions between UTF-16 text, UTF-8 and 8-bit code pages.

#include "platform/rtl/Types.h"

#include <string_view>

// Malformed input never fails: each invalid UTF-8 sequence or unpaired surrogate becomes
// U+FFFD, so text from files and the network always converts.
String Utf8ToString(std::string_view utf8);
UTF8String StringToUtf8(std::u16string_view text);
