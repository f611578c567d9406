// The logon exchange's cryptography: the server's encrypted session key arrives as
// hexadecimal text (HexDecode, OraDecrypt), keyed by material from the first bytes. Text
// that decodes must encode back to the same text in upper case.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oranet/OraCrypt.h"

#include <algorithm>
#include <cctype>

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const std::size_t keyLength = std::min<std::size_t>(data[0] % 24, size - 1);
    std::span<const Byte> key(data + 1, keyLength);
    AnsiString hex(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);
    TBytes decoded = HexDecode(hex);
    AnsiString upper = hex;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return char(std::toupper(Byte(c))); });
    FuzzCheck(HexEncode(decoded) == upper, "hexadecimal text does not survive a round trip");
    TBytes plain = OraDecrypt(key, hex);
    FuzzCheck(plain.size() == decoded.size(), "decryption changed the length of the value");
}

std::vector<FuzzInput> FuzzSeeds() {
    const TBytes key = OraPasswordHash("BELMIRA", "secreta");
    const TBytes session = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    AnsiString hex = HexEncode(OraEncrypt(key, session));
    FuzzInput seed = {Byte(key.size())};
    seed.insert(seed.end(), key.begin(), key.end());
    seed.insert(seed.end(), hex.begin(), hex.end());
    return {seed};
}
