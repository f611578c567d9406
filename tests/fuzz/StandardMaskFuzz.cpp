// Picture masks that users type into a masked editor's EditMask, and the text typed or
// pasted into it: compiled, laid into the positions, judged and turned into an edit value.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MaskFuzzRun.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    RunStandardMaskFuzzInput(data, size, [](std::string_view what) { FuzzFail(what); });
}

std::vector<FuzzInput> FuzzSeeds() { return StandardMaskFuzzSeeds(); }
