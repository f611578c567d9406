#pragma once
// File-system names are bytes, text is UTF-16. A name that is not UTF-8 must still come back
// as the same bytes after a trip through text: each byte that is not part of a well-formed
// UTF-8 sequence stands as one character of U+DC80..U+DCFF (a lone low surrogate, which no
// UTF-8 text yields), and such a character stands for its byte on the way back.

#include "platform/rtl/Types.h"

#include <string>
#include <string_view>

// Every path the platform hands to the system or takes from it goes through these two: file
// functions, streams, directory walks, the shell namespace and process starts.
String PathBytesToText(std::string_view ABytes);
std::string PathTextToBytes(std::u16string_view AText);
