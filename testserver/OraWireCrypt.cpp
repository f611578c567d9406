/*
 * Encrypts and decrypts single eight-byte blocks with DES, derives an eight-byte hash from a user
 * name and password, and turns bytes into hexadecimal text and back. A block travels as a 64-bit
 * number whose top bit is position 1, so one table-driven bit picker serves the key schedule, the
 * rounds and the outer permutations. The hash chains DES over the prepared text twice, the first
 * result being the key of the second pass. No state outlives a call, and the round keys are worked
 * out afresh for each block.
 */
#include "testserver/OraWireCrypt.h"

#include <cstdint>
#include <stdexcept>

namespace {

// The tables of the standard, bit positions counted from 1 at the most significant bit.
constexpr Byte InitialPermutation[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of InitialPermutation: output bit 1 is taken from position 40, which is where the
// initial table put bit 1. Changing one table without the other breaks decryption.
constexpr Byte FinalPermutation[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                       38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                       36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                       34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48 by naming the bits at the edges of each group of four twice, so
// neighbouring boxes share input.
constexpr Byte Expansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr Byte RoundPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                       2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Multiples of 8 are absent, so the lowest bit of each key byte has no effect on the result. The
// first 28 entries form one half of the schedule, the last 28 the other.
constexpr Byte KeyChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                 35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                 46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr Byte KeyChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                 26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The steps add up to 28, the width of a half, so both halves are back at their start after the
// last round.
constexpr Byte Rotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is stored flat as four rows of 16, and Feistel's index arithmetic depends on that
// layout.
constexpr Byte SBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0, 9, 3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1, 2, 12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4, 7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9, 12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6, 15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// The key of the hash's first pass.
constexpr OraWireBlock HashKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Picks bits of value (inBits wide) in the order of table.
template <std::size_t N>
std::uint64_t Permute(std::uint64_t value, int inBits, const Byte (&table)[N]) {
    std::uint64_t out = 0;
    // Position 1 of a 64-bit value is shifted down by 63, position 64 by 0. The result has as many
    // bits as the table has entries, right-aligned, so inBits must match the numbering the table
    // was written for.
    for (Byte position : table) out = (out << 1) | ((value >> (inBits - position)) & 1);
    return out;
}

std::uint64_t FromBlock(const OraWireBlock& b) {
    // The first byte ends up most significant, which is what the tables' numbering expects.
    std::uint64_t v = 0;
    for (Byte x : b) v = (v << 8) | x;
    return v;
}

OraWireBlock ToBlock(std::uint64_t v) {
    OraWireBlock b;
    for (int k = 7; k >= 0; --k) {
        b[std::size_t(k)] = Byte(v & 0xFF);
        v >>= 8;
    }
    return b;
}

std::array<std::uint64_t, 16> RoundKeys(const OraWireBlock& key) {
    const std::uint64_t chosen = Permute(FromBlock(key), 64, KeyChoice1);
    std::uint32_t c = std::uint32_t(chosen >> 28) & 0x0FFFFFFF;
    // The mask drops the four low bits of the other half that the 32-bit cast leaves on top.
    std::uint32_t d = std::uint32_t(chosen) & 0x0FFFFFFF;
    std::array<std::uint64_t, 16> keys{};
    for (int round = 0; round < 16; ++round) {
        for (int r = 0; r < Rotations[round]; ++r) {
            // A rotation within 28 bits: the shift by 27 brings the top bit round to the bottom,
            // and the mask removes the copy pushed up to bit 28.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        // The rotations accumulate from round to round, so the keys have to be made in order even
        // when they are used backwards.
        keys[std::size_t(round)] = Permute((std::uint64_t(c) << 28) | d, 56, KeyChoice2);
    }
    return keys;
}

std::uint32_t Feistel(std::uint32_t half, std::uint64_t roundKey) {
    const std::uint64_t mixed = Permute(std::uint64_t(half), 32, Expansion) ^ roundKey;
    std::uint32_t out = 0;
    for (int box = 0; box < 8; ++box) {
        // Box 0 takes the top six of the 48 bits (shift 42), box 7 the lowest six (shift 0).
        const int six = int((mixed >> (42 - 6 * box)) & 0x3F);
        // The outer two bits choose the row and the middle four the column. For six = 100001
        // binary the row is 2 | 1 = 3 and the column 0, so box 0 yields entry 48, which is 15.
        const int row = ((six & 0x20) >> 4) | (six & 1);
        const int column = (six >> 1) & 0x0F;
        out = (out << 4) | SBoxes[box][row * 16 + column];
    }
    return std::uint32_t(Permute(std::uint64_t(out), 32, RoundPermutation));
}

OraWireBlock Des(const OraWireBlock& key, const OraWireBlock& block, bool decrypt) {
    const auto keys = RoundKeys(key);
    const std::uint64_t permuted = Permute(FromBlock(block), 64, InitialPermutation);
    std::uint32_t left = std::uint32_t(permuted >> 32), right = std::uint32_t(permuted);
    for (int round = 0; round < 16; ++round) {
        // Decryption is the same network with the round keys taken from last to first.
        const std::uint32_t next = left ^ Feistel(right, keys[std::size_t(decrypt ? 15 - round : round)]);
        left = right;
        right = next;
    }
    // The halves are joined swapped, right one first. This undoes the exchange of the last round
    // and lets the same loop decrypt.
    return ToBlock(Permute((std::uint64_t(right) << 32) | left, 64, FinalPermutation));
}

// The last chain value of CBC over the whole blocks of data.
OraWireBlock CbcMac(const OraWireBlock& key, const std::vector<Byte>& data) {
    OraWireBlock chain{};
    // A tail shorter than eight bytes would be left out, so the caller pads first. Empty data
    // gives back the zero chain.
    for (std::size_t at = 0; at + 8 <= data.size(); at += 8) {
        for (std::size_t k = 0; k < 8; ++k) chain[k] ^= data[at + k];
        chain = Des(key, chain, false);
    }
    return chain;
}

}  // namespace

OraWireBlock OraWireDesEncrypt(const OraWireBlock& key, OraWireBlock block) { return Des(key, block, false); }

OraWireBlock OraWireDesDecrypt(const OraWireBlock& key, OraWireBlock block) { return Des(key, block, true); }

// Name and password are run together without a separator, each char as a zero byte and then its
// own byte. Only a to z are upper-cased; other bytes, including those of multi-byte characters,
// pass unchanged.
OraWireBlock OraWirePasswordHash(std::string_view user, std::string_view password) {
    std::vector<Byte> data;
    for (std::string_view part : {user, password})
        for (char c : part) {
            data.push_back(0);
            data.push_back(Byte(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        }
    // Rounds up to whole blocks with zero bytes: five letters each for name and password make 20
    // bytes, padded to 24. A length already divisible by 8 stays as it is.
    data.resize((data.size() + 7) / 8 * 8, 0);
    return CbcMac(CbcMac(HashKey, data), data);
}

std::string OraWireHex(std::span<const Byte> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (Byte b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Accepts both cases and throws std::invalid_argument for any other character, blanks included.
// Empty text gives no bytes.
std::vector<Byte> OraWireUnhex(std::string_view text) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::invalid_argument("not hexadecimal");
    };
    // Checked before the loop, which reads text[k + 1] without a test of its own.
    if (text.size() % 2 != 0)
        throw std::invalid_argument("odd hexadecimal text");
    std::vector<Byte> bytes;
    for (std::size_t k = 0; k < text.size(); k += 2) bytes.push_back(Byte(digit(text[k]) * 16 + digit(text[k + 1])));
    return bytes;
}
