#pragma once
// NUMBER in the two-task protocol's byte form, as the stand-in writes and reads it: an
// exponent byte and base-100 digits. Zero is the single byte 0x80; a positive value has
// 0xC1 + e and then digit + 1 per base-100 digit (e the exponent of the first one); a
// negative value has 0x3E - e, then 101 - digit per digit and the byte 102 when it has fewer
// than 20 digits. Trailing zero digits are never stored.

#include "platform/rtl/Types.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Plain decimal text ("-12.5", ".25", "7") to the byte form. Raises std::invalid_argument
// for anything else, for more than 20 base-100 digits and for an exponent the form cannot
// hold.
std::vector<Byte> OraWireNumberFromText(std::string_view text);
// A number held as whole units of 10^-decimals (decimals even, 0 to 18) to the byte form,
// without going through its text.
std::vector<Byte> OraWireNumberFromScaled(Int64 units, int decimals);
// The same into a buffer, which keeps its room for the next number.
void OraWireNumberFromScaledInto(Int64 units, int decimals, std::vector<Byte>& out);
// The byte form to plain decimal text with "." as the point ("0.25", "-1200"). The zero and
// infinity forms give "0". Raises std::invalid_argument for bytes that are no NUMBER.
std::string OraWireNumberToText(std::span<const Byte> bytes);
