#pragma once
// Conversions between UTF-16 text, UTF-8 and 8-bit code pages.

#include "platform/rtl/Types.h"

#include <string_view>

// Malformed input never fails: each invalid UTF-8 sequence or unpaired surrogate becomes
// U+FFFD, so text from files and the network always converts.
String Utf8ToString(std::string_view utf8);
UTF8String StringToUtf8(std::u16string_view text);

// --- Code pages ---------------------------------------------------------------------------
//
// Single-byte pages 874 and 1250-1258 come from tables of our own; the double-byte pages
// (932, 936, 949, 950) and GB18030 (54936) go through iconv. Conversion never fails:
// undecodable bytes become U+FFFD, characters the target page cannot hold become '?'.
// Bytes a single-byte page leaves undefined in 0x80-0x9F decode to the C1 control of the
// same value and encode back to that byte, so arbitrary 8-bit data survives a round trip.

constexpr Cardinal CP_ACP = 0;
constexpr Cardinal CP_OEMCP = 1;
constexpr Cardinal CP_UTF16LE = 1200;
constexpr Cardinal CP_UTF16BE = 1201;
constexpr Cardinal CP_ASCII = 20127;
constexpr Cardinal CP_LATIN1 = 28591;
constexpr Cardinal CP_UTF8 = 65001;

// The process ANSI code page (1252 unless configured).
Cardinal GetACP();
// Sets the process ANSI code page; raises EConvertError "Unsupported code page %d" for a
// page this system cannot convert. CP_ACP restores 1252.
void SetACP(Cardinal codePage);

bool IsValidCodePage(Cardinal codePage);
// The most bytes one character can take in the page (1 for single-byte pages, 2 for the
// double-byte pages and UTF-16, 4 for UTF-8 and GB18030). A UTF-16 code unit never needs
// more than 3 bytes of UTF-8; a pair needs 4. Unknown pages answer 4 as the safe bound.
Integer CodePageMaxCharSize(Cardinal codePage);

// Bytes in a code page -> UTF-16 and back. CP_ACP means the process ANSI code page; an
// unsupported page raises EConvertError "Unsupported code page %d".
String AnsiToString(std::string_view bytes, Cardinal codePage = CP_ACP);
// The same into `out`, reusing its storage: for callers that convert one value after another.
void AnsiToString(String& out, std::string_view bytes, Cardinal codePage = CP_ACP);
AnsiString StringToAnsi(std::u16string_view text, Cardinal codePage = CP_ACP);
// The same appended to `out`: for writers that put one small text after another.
void AppendStringToAnsi(AnsiString& out, std::u16string_view text, Cardinal codePage = CP_ACP);
// The bytes as StringToAnsi(AnsiToString(bytes, codePage), codePage) gives them, into `out`
// (a byte the page leaves undefined comes back as what its decoding encodes to).
void AnsiRoundTrip(AnsiString& out, std::string_view bytes, Cardinal codePage = CP_ACP);
// Re-encodes 8-bit text from one code page into another.
RawByteString ConvertCodePage(std::string_view bytes, Cardinal fromCodePage, Cardinal toCodePage);
