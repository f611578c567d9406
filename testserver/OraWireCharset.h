#pragma once
// The character sets the stand-in speaks, written from their byte forms: UTF-8 (ids 871 and
// 873, and 0 for "as the engine keeps it"), UTF-16 most significant byte first (2000) and
// least significant first (1000), the Windows Western code page (178), ISO Latin 1 (31) and
// 7-bit ASCII (1). Text inside the stand-in is UTF-8; these turn it into a set's bytes and
// back. A character the set cannot hold becomes "?", as it does on a server.

#include "platform/rtl/Types.h"

#include <string>
#include <string_view>
#include <vector>

// Whether the stand-in can speak the set.
bool OraWireCharsetKnown(int charset);
// The id of a set's name (case and surrounding blanks ignored); -1 for a name it does not
// speak.
int OraWireCharsetOfName(std::string_view name);
// Bytes one character may take at most; also known for the Asian double-byte sets that the
// stand-in only measures.
int OraWireCharsetMaxBytes(int charset);
// The bytes text takes in a set: exact for the sets spoken, for the others one byte per
// ASCII character and the set's widest for every other.
Int64 OraWireByteLength(int charset, std::string_view utf8);
// UTF-8 to the set's bytes and back. An unknown set raises std::invalid_argument.
std::vector<Byte> OraWireEncode(int charset, std::string_view utf8);
// The same into out, replacing what it held (its room is kept, for a caller that encodes
// value after value).
void OraWireEncodeInto(int charset, std::string_view utf8, std::vector<Byte>& out);
std::string OraWireDecode(int charset, const std::vector<Byte>& bytes);
