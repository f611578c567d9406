#include "dataaccess/oranet/OraCrypt.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TBytes Hex(const char* text) { return HexDecode(text); }

std::span<const Byte, 8> Block(const TBytes& b) { return std::span<const Byte, 8>(b.data(), 8); }

struct DesVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published known-answer values of the standard (FIPS 46 / SP 800-17 style tables).
const DesVector DesVectors[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
};

TEST(OraCryptDES, KnownAnswersEncryptAndDecrypt) {
    for (const auto& v : DesVectors) {
        SCOPED_TRACE(v.key);
        TBytes key = Hex(v.key), block = Hex(v.plain);
        TOraDES des(Block(key));
        des.EncryptBlock(std::span<Byte, 8>(block.data(), 8));
        EXPECT_EQ(HexEncode(block), v.cipher);
        des.DecryptBlock(std::span<Byte, 8>(block.data(), 8));
        EXPECT_EQ(HexEncode(block), v.plain);
    }
}

TEST(OraCryptDES, CBCChainsWholeBlocksOnly) {
    TBytes key = Hex("0123456789ABCDEF");
    TOraDES des(Block(key));
    // Two blocks: the second is encrypted after XOR with the first cipher block.
    TBytes data = Hex("4E6F77206973207468652074696D6520");
    TBytes cipher = des.CBC(data, false);
    ASSERT_EQ(cipher.size(), 16u);
    EXPECT_EQ(HexEncode(std::span(cipher).first(8)), "3FA40E8A984D4815");
    TBytes second(8);
    for (int i = 0; i < 8; ++i) second[i] = data[8 + i] ^ cipher[i];
    des.EncryptBlock(std::span<Byte, 8>(second.data(), 8));
    EXPECT_EQ(TBytes(cipher.begin() + 8, cipher.end()), second);
    // The MAC is the last chain value.
    EXPECT_EQ(des.CBC(data, true), second);

    // A trailing partial block is ignored: 12 bytes give 8 bytes of cipher text.
    TBytes twelve(data.begin(), data.begin() + 12);
    EXPECT_EQ(des.CBC(twelve, false), TBytes(cipher.begin(), cipher.begin() + 8));
    // Less than one block: no cipher text, and a zero MAC.
    EXPECT_TRUE(des.CBC(TBytes(7, 1), false).empty());
    EXPECT_EQ(des.CBC(TBytes(7, 1), true), TBytes(8, 0));
}

TEST(OraCryptDES, EncryptAndDecryptRoundTripThroughHex) {
    TBytes key = Hex("133457799BBCDFF1");
    TBytes cipher = OraEncrypt(key, Hex("0123456789ABCDEF"));
    EXPECT_EQ(HexEncode(cipher), "85E813540F0AB405");
    EXPECT_EQ(HexEncode(OraDecrypt(key, "85e813540f0ab405")), "0123456789ABCDEF");
    // Bytes after the first block are handed back undecrypted.
    EXPECT_EQ(HexEncode(OraDecrypt(key, "85E813540F0AB405AABB")), "0123456789ABCDEFAABB");
}

TEST(OraCryptDES, ShortKeysAndShortCipherTextAreRefused) {
    TBytes key = Hex("0123456789ABCDEF");
    EXPECT_THROW(OraEncrypt(TBytes(7, 1), key), EArgumentException);
    EXPECT_THROW(OraDecrypt(TBytes(3, 1), "0123456789ABCDEF"), EArgumentException);
    EXPECT_THROW(OraDecrypt(key, "0123456789ABCD"), EConvertError);
    EXPECT_THROW(OraDecrypt(key, ""), EConvertError);
}

struct HashCase {
    const char* user;
    const char* password;
    const char* hash;
};

TEST(OraCryptHash, PublishedHashes) {
    const HashCase cases[] = {
        {"SCOTT", "TIGER", "F894844C34402B67"},
        {"scott", "tiger", "F894844C34402B67"},
        {"ScOtT", "TiGeR", "F894844C34402B67"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        EXPECT_EQ(HexEncode(OraPasswordHash(c.user, c.password)), c.hash);
    }
}

TEST(OraCryptHash, OnlyAsciiLettersAreFolded) {
    // 0xE9 has an upper-case partner 0xC9 in 8-bit Latin text, but the hash keeps it.
    EXPECT_NE(OraPasswordHash("\xE9", "X"), OraPasswordHash("\xC9", "X"));
    EXPECT_EQ(OraPasswordHash("a\xE9", "b"), OraPasswordHash("A\xE9", "B"));
    // User and password only meet in one buffer, so moving the boundary keeps the hash.
    EXPECT_EQ(OraPasswordHash("AB", "CD"), OraPasswordHash("ABC", "D"));
}

TEST(OraCryptHash, FourCharactersMakeOneBlockPerPass) {
    // 4 characters fill exactly 8 bytes: the hash is DES under DES(buffer) of the buffer.
    TBytes buffer = {0, 'A', 0, 'B', 0, 'C', 0, 'D'};
    TBytes k = OraEncrypt(Hex("0123456789ABCDEF"), buffer);
    EXPECT_EQ(OraPasswordHash("ab", "cd"), OraEncrypt(k, buffer));
}

TEST(OraCryptHash, ConcurrentHashesDoNotInterfere) {
    auto expected = OraPasswordHash("SCOTT", "TIGER");
    auto other = OraPasswordHash("ALICE", "SECRET");
    bool okA = true, okB = true;
    std::thread a([&] {
        for (int i = 0; i < 300; ++i) okA = okA && OraPasswordHash("SCOTT", "TIGER") == expected;
    });
    std::thread b([&] {
        for (int i = 0; i < 300; ++i) okB = okB && OraPasswordHash("ALICE", "SECRET") == other;
    });
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

TEST(OraCryptHex, EncodeDecodeAndDigits) {
    EXPECT_EQ(HexEncode(TBytes{0x0A, 0xF3}), "0AF3");
    EXPECT_EQ(HexEncode(TBytes{}), "");
    EXPECT_EQ(HexDecode("0aF3"), (TBytes{0x0A, 0xF3}));
    EXPECT_EQ(HexDecode(""), TBytes{});
    EXPECT_EQ(HexDecode("00FFff"), (TBytes{0x00, 0xFF, 0xFF}));
    EXPECT_EQ(HexDigit(0), '0');
    EXPECT_EQ(HexDigit(9), '9');
    EXPECT_EQ(HexDigit(10), 'A');
    EXPECT_EQ(HexDigit(15), 'F');
    for (const char* bad : {"0", "ABC", "0G", "G0", " 0", "0x", "-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(HexDecode(bad), EConvertError);
    }
    EXPECT_THROW(HexDigit(16), ERangeError);
    EXPECT_THROW(HexDigit(-1), ERangeError);
}

}  // namespace
