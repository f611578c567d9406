#pragma once
// What reading a grid from a stream may hold at most: the grid's own parts, and for every
// byte of the stream room for what one byte can describe (an empty column item takes a couple
// of bytes of a stream and brings its title, footer, fonts, lists and buttons). A size taken
// from a number in the stream instead of from its bytes goes far past it: position
// 100,000,000 alone asked for 800 MB.
#include <cstddef>

inline std::size_t GridStreamHeapBudget(std::size_t StreamSize) {
    const std::size_t gridParts = std::size_t(4) << 20;
    const std::size_t perByte = 8 << 10;
    return gridParts + StreamSize * perByte;
}
