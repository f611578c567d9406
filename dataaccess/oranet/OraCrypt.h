#pragma once
// Cryptography of the logon exchange of the direct client: the DES block cipher, CBC
// chaining over it, the password hash of a user name and password, and hexadecimal text.
// Nothing here is shared between calls: every key schedule belongs to its TOraDES object,
// so logons on different threads never disturb each other.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <array>
#include <span>

// One DES key with its encryption and decryption schedules (16 round keys of 48 bits each).
class TOraDES {
public:
    TOraDES() = default;
    explicit TOraDES(std::span<const Byte, 8> key) { SetKey(key); }

    // Computes both schedules of the key. Parity bits are ignored, as the standard says.
    void SetKey(std::span<const Byte, 8> key);
    void EncryptBlock(std::span<Byte, 8> block) const;
    void DecryptBlock(std::span<Byte, 8> block) const;

    // Chaining over the whole 8-byte blocks of the data, starting from a zero chain value;
    // a trailing partial block is ignored. With Mac the result is the last chain value
    // (8 zero bytes for data shorter than a block), otherwise the cipher text of the whole
    // blocks.
    TBytes CBC(std::span<const Byte> data, bool mac) const;

private:
    std::array<UInt64, 16> subKeys_{};
};

// The key is taken from the first 8 bytes of key; shorter keys raise an error.
TBytes OraEncrypt(std::span<const Byte> key, std::span<const Byte> data);
// Decodes the hexadecimal text and decrypts its first 8 bytes under the key; the text must
// decode to at least 8 bytes.
TBytes OraDecrypt(std::span<const Byte> key, const AnsiString& hexText);
// The server's password hash: user name and password as big-endian 16-bit characters (the
// low byte of each 8-bit character, a-z made upper case), zero padded to whole blocks,
// chained under the published hash key; the result keys a second chaining pass.
TBytes OraPasswordHash(const AnsiString& user, const AnsiString& password);

AnsiString HexEncode(std::span<const Byte> bytes);
// Odd lengths and characters other than 0-9, A-F and a-f raise EConvertError.
TBytes HexDecode(const AnsiString& text);
// "0"-"9", "A"-"F" for 0..15; any other value raises ERangeError.
AnsiChar HexDigit(Integer value);
