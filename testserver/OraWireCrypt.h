#pragma once
// The logon exchange's cryptography as the stand-in does it, written from the published Data
// Encryption Standard: DES on single 8-byte blocks, the password hash (two CBC-MAC passes over
// the upper-cased user name and password as 16-bit characters, first under a fixed key, then
// under the result), and hexadecimal text. Keys are per call; nothing is shared.

#include "platform/rtl/Types.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using OraWireBlock = std::array<Byte, 8>;

OraWireBlock OraWireDesEncrypt(const OraWireBlock& key, OraWireBlock block);
OraWireBlock OraWireDesDecrypt(const OraWireBlock& key, OraWireBlock block);
OraWireBlock OraWirePasswordHash(std::string_view user, std::string_view password);
// Two uppercase digits per byte.
std::string OraWireHex(std::span<const Byte> bytes);
// Two digits (either case) per byte; raises std::invalid_argument for anything else.
std::vector<Byte> OraWireUnhex(std::string_view text);
