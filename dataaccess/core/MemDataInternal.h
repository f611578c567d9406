#pragma once
// What the record cache's units share and nobody else needs: unaligned reads and writes of
// field bytes, the length of zero-terminated UTF-16 text in a field, the rounding of scaled
// float fields and the conversion error.

#include "platform/rtl/Types.h"

#include <cstring>

namespace MemDataInternal {

// A value of type T at any byte address.
template <typename T>
T Load(const void* at) {
    T v;
    std::memcpy(&v, at, sizeof(T));
    return v;
}

template <typename T>
void Store(void* at, T v) {
    std::memcpy(at, &v, sizeof(T));
}

// UTF-16 characters before the first zero, at most bound.
inline Integer WideZLen(const void* s, Integer bound) {
    const Byte* p = static_cast<const Byte*>(s);
    Integer n = 0;
    while (n < bound && Load<WideChar>(p + 2 * n)) ++n;
    return n;
}

// The value rounded to scale decimals exactly as its fixed-point text would read back.
Double RoundToScale(Double value, Word scale);

// EConvertError "Cannot convert type".
[[noreturn]] void CannotConvert();

}  // namespace MemDataInternal
