#pragma once
// Reading a form stream written in a test: its bytes, and a property name as they hold it.

#include "platform/rtl/Streams.h"

#include <string>

inline std::string FormStreamBytes(TMemoryStream& AStream) {
    return std::string(static_cast<const char*>(AStream.Memory()), std::size_t(AStream.Size()));
}

// A property name as the form stream holds it (UTF-16, little-endian).
inline std::string FormStreamName(const char* AName) {
    std::string result;
    for (const char* p = AName; *p; ++p) result += {*p, '\0'};
    return result;
}
