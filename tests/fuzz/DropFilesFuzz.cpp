// Dropped-file blocks (DROPFILES and the names after it) as another program's drag brings
// them: every count and offset in the block is checked against its size.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/shell/Ole.h"

#include <cstring>

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return;
    if (size) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    UINT count = DragQueryFileW(block, 0xFFFFFFFFu, nullptr, 0);
    FuzzCheck(count <= size / 2, "more names than the block has room for");
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileW(block, i, nullptr, 0);
        String name(length + 1, u'\0');
        FuzzCheck(DragQueryFileW(block, i, name.data(), length + 1) == length, "a name's length changed");
        Char small[3];
        FuzzCheck(DragQueryFileW(block, i, small, 3) <= 2, "a name overran its buffer");
    }
    FuzzCheck(DragQueryFileW(block, count, nullptr, 0) == 0, "a name past the last");
    GlobalFree(block);
}

std::vector<FuzzInput> FuzzSeeds() {
    HGLOBAL block = NewDropFiles({u"/home/a.txt", u"/tmp/b"});
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    FuzzInput seed(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return {seed};
}
