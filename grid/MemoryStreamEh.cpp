#include "grid/MemoryStreamEh.h"

#include "platform/rtl/Strings.h"

#include <cstdlib>
#include <limits>

namespace {
const Char* const OutOfMemoryText = u"Out of memory while expanding memory stream";
}

TMemoryStreamEh::~TMemoryStreamEh() { Clear(); }

void TMemoryStreamEh::SetHalfMemoryDelta(Integer Value) {
    if (Value < 1) throw EStreamError(u"Invalid memory delta (" + IntToStr(Value) + u")");
    FHalfMemoryDelta = Value;
}

Pointer TMemoryStreamEh::Realloc(NativeInt& NewCapacity) {
    if (NewCapacity > 0 && NewCapacity != Size()) {
        // Rounded up by arithmetic, not by masking: a step that is no power of two must
        // still give at least what was asked for.
        const NativeInt step = 2 * static_cast<NativeInt>(FHalfMemoryDelta);
        if (NewCapacity > std::numeric_limits<NativeInt>::max() - (step - 1)) throw EStreamError(OutOfMemoryText);
        NewCapacity = (NewCapacity + step - 1) / step * step;
    }
    Pointer result = Memory();
    if (NewCapacity == Capacity()) return result;
    if (NewCapacity == 0) {
        std::free(Memory());
        return nullptr;
    }
    result = std::realloc(Memory(), static_cast<std::size_t>(NewCapacity));
    if (!result) throw EStreamError(OutOfMemoryText);
    return result;
}
