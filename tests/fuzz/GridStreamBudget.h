#pragma once
// What reading a grid from a stream may hold at most: the grid's own parts, and for every
// byte of the stream room for what one byte can describe (a column item takes two bytes of a
// stream and a few kilobytes of objects: title, footer, fonts, lists, buttons). A size taken
// from a number in the stream instead of from its bytes goes far past it.
#include <cstddef>

inline std::size_t GridStreamHeapBudget(std::size_t StreamSize) {
    const std::size_t gridParts = std::size_t(4) << 20;
    const std::size_t perByte = 8 << 10;
    return gridParts + StreamSize * perByte;
}
