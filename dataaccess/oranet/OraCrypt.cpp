/*
 * Runs DES on blocks held as 64-bit integers and builds the logon values on top of it. SetKey
 * expands a key into sixteen round keys; Crypt takes a block through them forwards to encrypt or
 * backwards to decrypt, and CBC repeats the encryption over longer data. The free functions
 * prepare the key and buffer, use a short-lived TOraDES and return new bytes. The round keys are
 * the only state a cipher object keeps, so the key must be set before a block is processed.
 */
#include "dataaccess/oranet/OraCrypt.h"

#include <cstring>

namespace {

// Tables of the Data Encryption Standard; bit positions count from 1 at the most
// significant bit of the input.
constexpr Byte IP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
// Inverse of IP: IP moves input bit 58 to position 1, and entry 58 here is 1, which moves it back.
constexpr Byte FP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48: each group of six is four consecutive bits plus the neighbour on either
// side, wrapping round at both ends.
constexpr Byte E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr Byte P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Positions 8, 16 and so on up to 64, the parity bits, do not occur here. The first 28 entries
// form the C half of the key state, the other 28 the D half.
constexpr Byte PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr Byte PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The steps add up to 28, the width of a half, so both halves are back at their starting value
// after the last round.
constexpr Byte Rotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is four rows of 16 values stored end to end; the source lines do not follow the rows.
constexpr Byte SBox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8, 15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// The published key under which every server computes the password hash.
constexpr Byte HashKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Picks bits of an inWidth-bit value by 1-based positions counted from its top bit.
template <std::size_t N>
UInt64 Permute(UInt64 in, int inWidth, const Byte (&table)[N]) {
    UInt64 out = 0;
    // Position 1 of a 64-bit value is shifted down by 63 and position 64 by 0. Table entries must
    // lie in 1..inWidth, or the shift count goes out of range.
    for (std::size_t i = 0; i < N; ++i) out = (out << 1) | ((in >> (inWidth - table[i])) & 1);
    return out;
}

UInt64 Load(std::span<const Byte, 8> b) {
    UInt64 v = 0;
    // The first byte ends up most significant, which is what the 1-based bit positions of the
    // tables count on.
    for (Byte x : b) v = (v << 8) | x;
    return v;
}

void Store(UInt64 v, std::span<Byte, 8> b) {
    // Goes from the last byte to the first, taking the low 8 bits each time, so it reverses Load.
    for (int i = 7; i >= 0; --i, v >>= 8) b[i] = static_cast<Byte>(v);
}

UInt64 Feistel(UInt64 r, UInt64 subKey) {
    UInt64 x = Permute(r, 32, E) ^ subKey;
    UInt64 s = 0;
    for (int box = 0; box < 8; ++box) {
        // Box 0 takes the top six of the 48 bits, box 7 the lowest six.
        unsigned six = static_cast<unsigned>(x >> (42 - 6 * box)) & 0x3F;
        // The outer two bits choose the row and the inner four the column. For 100110 the row is 2
        // and the column 3, so box 0 yields entry 35, which is 8.
        unsigned row = ((six >> 4) & 2) | (six & 1);
        unsigned col = (six >> 1) & 0xF;
        s = (s << 4) | SBox[box][row * 16 + col];
    }
    return Permute(s, 32, P);
}

UInt64 Crypt(UInt64 block, const std::array<UInt64, 16>& keys, bool decrypt) {
    UInt64 v = Permute(block, 64, IP);
    UInt64 l = v >> 32, r = v & 0xFFFFFFFFu;
    for (int round = 0; round < 16; ++round) {
        // Decryption differs only in taking the round keys from last to first.
        UInt64 next = l ^ Feistel(r, keys[decrypt ? 15 - round : round]);
        l = r;
        r = next;
    }
    // The halves are joined in swapped order, undoing the exchange of the last round; without
    // this, the same loop with reversed keys would not restore the block.
    return Permute((r << 32) | l, 64, FP);
}

[[noreturn]] void RaiseShortKey() { throw EArgumentException(u"NET: DES key must be 8 bytes long"); }

std::span<const Byte, 8> KeyOf(std::span<const Byte> key) {
    // Must precede first<8>(), whose behaviour is undefined on a shorter span. Bytes after the
    // eighth are ignored.
    if (key.size() < 8) RaiseShortKey();
    return key.first<8>();
}

}  // namespace

void TOraDES::SetKey(std::span<const Byte, 8> key) {
    UInt64 cd = Permute(Load(key), 64, PC1);
    UInt64 c = cd >> 28, d = cd & 0xFFFFFFF;
    for (int round = 0; round < 16; ++round) {
        for (int k = 0; k < Rotations[round]; ++k) {
            // A rotation within 28 bits: the top bit re-enters at the bottom, and the mask drops
            // the copy shifted out to bit 28.
            c = ((c << 1) | (c >> 27)) & 0xFFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0xFFFFFFF;
        }
        // The halves keep rotating from round to round, so each round key depends on all the
        // rotations before it.
        subKeys_[round] = Permute((c << 28) | d, 56, PC2);
    }
}

void TOraDES::EncryptBlock(std::span<Byte, 8> block) const {
    Store(Crypt(Load(block), subKeys_, false), block);
}

void TOraDES::DecryptBlock(std::span<Byte, 8> block) const {
    Store(Crypt(Load(block), subKeys_, true), block);
}

TBytes TOraDES::CBC(std::span<const Byte> data, bool mac) const {
    std::array<Byte, 8> chain{};
    TBytes out;
    std::size_t blocks = data.size() / 8;
    if (!mac) out.reserve(blocks * 8);
    for (std::size_t b = 0; b < blocks; ++b) {
        for (int i = 0; i < 8; ++i) chain[i] ^= data[b * 8 + i];
        // Encrypts in place: chain is now this block's cipher text and also the value mixed into
        // the next block.
        EncryptBlock(chain);
        if (!mac) out.insert(out.end(), chain.begin(), chain.end());
    }
    // Gives exactly 8 bytes whatever the data length; OraPasswordHash relies on this when it uses
    // the result as a key.
    if (mac) out.assign(chain.begin(), chain.end());
    return out;
}

TBytes OraEncrypt(std::span<const Byte> key, std::span<const Byte> data) {
    return TOraDES(KeyOf(key)).CBC(data, false);
}

TBytes OraDecrypt(std::span<const Byte> key, const AnsiString& hexText) {
    // Decoding comes before the key check, so malformed text is reported ahead of a short key.
    TBytes bytes = HexDecode(hexText);
    if (bytes.size() < 8) throw EConvertError(u"NET: Encrypted value is shorter than one block");
    TOraDES(KeyOf(key)).DecryptBlock(std::span<Byte, 8>(bytes.data(), 8));
    // Bytes after the first block are returned as decoded, not decrypted.
    return bytes;
}

TBytes OraPasswordHash(const AnsiString& user, const AnsiString& password) {
    TBytes buffer;
    buffer.reserve((user.size() + password.size()) * 2 + 8);
    for (const AnsiString* text : {&user, &password}) {
        for (char ch : *text) {
            Byte b = static_cast<Byte>(ch);
            // Only ASCII letters are folded; bytes from 0x80 up pass unchanged.
            if (b >= 'a' && b <= 'z') b = static_cast<Byte>(b - 'a' + 'A');
            buffer.push_back(0);
            buffer.push_back(b);
        }
    }
    // Rounds up to a multiple of 8, since CBC would drop a partial block: 10 characters make 20
    // bytes, padded to 24. The extra 8 bytes reserved above cover this.
    buffer.resize((buffer.size() + 7) / 8 * 8, 0);
    TBytes first = TOraDES(std::span<const Byte, 8>(HashKey)).CBC(buffer, true);
    // The second pass runs over the same buffer; only the key changes.
    return TOraDES(std::span<const Byte, 8>(first.data(), 8)).CBC(buffer, true);
}

AnsiString HexEncode(std::span<const Byte> bytes) {
    AnsiString out;
    out.reserve(bytes.size() * 2);
    for (Byte b : bytes) {
        // High digit first, the order HexDecode expects. Both arguments lie in 0..15, so HexDigit
        // cannot raise here.
        out.push_back(HexDigit(b >> 4));
        out.push_back(HexDigit(b & 0xF));
    }
    return out;
}

TBytes HexDecode(const AnsiString& text) {
    auto value = [&](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        throw EConvertError(u"NET: Invalid hexadecimal text");
    };
    // Checked before the loop, which reads two characters for every output byte; "4F" gives 4 * 16
    // + 15 = 79. Empty text gives an empty result.
    if (text.size() % 2 != 0) throw EConvertError(u"NET: Invalid hexadecimal text");
    TBytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<Byte>(value(text[2 * i]) << 4 | value(text[2 * i + 1]));
    return out;
}

AnsiChar HexDigit(Integer value) {
    if (value < 0 || value > 15) throw ERangeError(u"NET: Hexadecimal digit out of range");
    return static_cast<AnsiChar>(value < 10 ? '0' + value : 'A' + value - 10);
}
