// Regular-expression masks that users type into a masked editor's EditMask: any text is
// compiled, and a compiled pattern is stepped forward and back over typed characters.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MaskFuzzRun.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    RunRegExprFuzzInput(data, size, [](std::string_view what) { FuzzFail(what); });
}

std::vector<FuzzInput> FuzzSeeds() { return RegExprFuzzSeeds(); }
