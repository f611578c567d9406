#include "testserver/OraWireCharset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// The Windows Western code page differs from ISO Latin 1 in 0x80-0x9F only; 0 marks a byte
// without a character there.
constexpr std::array<char32_t, 32> Cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsUtf8(int charset) { return charset == 0 || charset == 871 || charset == 873; }

// Where the run of plain ASCII that starts at utf8[i] ends, looked for eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view utf8, std::size_t i) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (std::uint64_t eight = 0; i + 8 <= utf8.size(); i += 8) {
        std::memcpy(&eight, utf8.data() + i, 8);
        if (eight & kHighBits) break;
    }
    while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
    return i;
}

// Appends bytes as they stand.
void AppendBytes(std::vector<Byte>& out, std::string_view bytes) {
    const Byte* first = reinterpret_cast<const Byte*>(bytes.data());
    out.insert(out.end(), first, first + bytes.size());
}

// The code point of the UTF-8 sequence at utf8[i], and i moved past it; a malformed sequence
// gives U+FFFD for its first byte.
char32_t NextCodePoint(std::string_view utf8, std::size_t& i) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = n != 0 && i + std::size_t(n) <= utf8.size();
    for (int k = 1; ok && k < n; ++k) {
        const unsigned char t = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
        ok = (t & 0xC0) == 0x80;
        c = (c << 6) | (t & 0x3F);
    }
    if (!ok) {
        ++i;
        return 0xFFFD;
    }
    i += std::size_t(n);
    return c;
}

// The code points of UTF-8 text.
std::u32string CodePoints(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) out.push_back(NextCodePoint(utf8, i));
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// One byte of a single-byte set for a code point, '?' when the set lacks it.
Byte SingleByte(int charset, char32_t c) {
    if (c < 0x80)
        return Byte(c);
    if (charset == 1)
        return '?';
    if (charset == 178) {
        // The code page's own characters in 0x80-0x9F all lie beyond Latin 1, and it has no
        // place for the controls that Latin 1 keeps there.
        if (c < 0xA0)
            return '?';
        if (c >= 0x100)
            for (std::size_t k = 0; k < Cp1252High.size(); ++k)
                if (Cp1252High[k] == c)
                    return Byte(0x80 + k);
    }
    return c < 0x100 ? Byte(c) : Byte('?');
}

char32_t FromSingleByte(int charset, Byte b) {
    if (b < 0x80)
        return b;
    if (charset == 1)
        return 0xFFFD;
    if (charset == 178 && b < 0xA0)
        return Cp1252High[b - 0x80] ? Cp1252High[b - 0x80] : char32_t(b);
    return b;
}

void Utf16Unit(std::vector<Byte>& out, char16_t unit, bool bigEndian) {
    if (bigEndian) {
        out.push_back(Byte(unit >> 8));
        out.push_back(Byte(unit & 0xFF));
    } else {
        out.push_back(Byte(unit & 0xFF));
        out.push_back(Byte(unit >> 8));
    }
}

void Unknown(int charset) { throw std::invalid_argument("character set " + std::to_string(charset) + " not spoken"); }

// A single-byte set takes one byte for each character, and UTF-8 at least one: a text's bytes
// are written into room for its length (on the stack for the short texts of most values),
// plain ASCII a run at a time.
void EncodeSingleByte(int charset, std::string_view utf8, std::vector<Byte>& out) {
    std::array<Byte, 256> shortText;
    const bool isShort = utf8.size() <= shortText.size();
    if (!isShort) out.resize(utf8.size());
    Byte* const first = isShort ? shortText.data() : out.data();
    Byte* to = first;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t end = AsciiRunEnd(utf8, i);
        if (end > i) std::memcpy(to, utf8.data() + i, end - i);
        to += end - i;
        i = end;
        if (i < utf8.size()) *to++ = SingleByte(charset, NextCodePoint(utf8, i));
    }
    if (isShort) out.assign(first, to);
    else out.resize(std::size_t(to - first));
}

}  // namespace

bool OraWireCharsetKnown(int charset) {
    return IsUtf8(charset) || charset == 2000 || charset == 1000 || charset == 178 || charset == 31 || charset == 1;
}

int OraWireCharsetOfName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    struct Name {
        const char* text;
        int id;
    };
    static const Name names[] = {{"US7ASCII", 1},       {"WE8ISO8859P1", 31}, {"WE8MSWIN1252", 178},
                                 {"UTF8", 871},         {"AL32UTF8", 873},    {"AL16UTF16", 2000},
                                 {"AL16UTF16LE", 2002}};
    for (const Name& n : names)
        if (upper == n.text)
            return n.id == 2002 ? -1 : n.id;
    return -1;
}

int OraWireCharsetMaxBytes(int charset) {
    switch (charset) {
        case 871: return 3;
        case 0:
        case 873:
        case 854: return 4;
        case 1000:
        case 2000:
        case 829: case 832: case 833: case 834: case 835: case 836: case 840: case 842: case 845:
        case 850: case 851: case 852: case 853: case 862: case 864: case 865: case 866: case 867:
        case 868: case 1830: case 1832: case 1833: case 1842: case 1852: case 1853: return 2;
        default: return 1;
    }
}

Int64 OraWireByteLength(int charset, std::string_view utf8) {
    if (OraWireCharsetKnown(charset))
        return Int64(OraWireEncode(charset, utf8).size());
    Int64 bytes = 0;
    for (char32_t c : CodePoints(utf8)) bytes += c < 0x80 ? 1 : OraWireCharsetMaxBytes(charset);
    return bytes;
}

std::vector<Byte> OraWireEncode(int charset, std::string_view utf8) {
    std::vector<Byte> out;
    OraWireEncodeInto(charset, utf8, out);
    return out;
}

void OraWireEncodeInto(int charset, std::string_view utf8, std::vector<Byte>& out) {
    out.clear();
    if (IsUtf8(charset)) {
        AppendBytes(out, utf8);
        return;
    }
    if (!OraWireCharsetKnown(charset))
        Unknown(charset);
    if (charset != 2000 && charset != 1000) {
        EncodeSingleByte(charset, utf8, out);
        return;
    }
    const bool big = charset == 2000;
    out.reserve(2 * utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = NextCodePoint(utf8, i);
        if (c >= 0x10000) {
            c -= 0x10000;
            Utf16Unit(out, char16_t(0xD800 + (c >> 10)), big);
            Utf16Unit(out, char16_t(0xDC00 + (c & 0x3FF)), big);
        } else {
            Utf16Unit(out, char16_t(c), big);
        }
    }
}

std::string OraWireDecode(int charset, const std::vector<Byte>& bytes) {
    if (IsUtf8(charset))
        return {bytes.begin(), bytes.end()};
    if (!OraWireCharsetKnown(charset))
        Unknown(charset);
    std::string out;
    if (charset == 2000 || charset == 1000) {
        const bool big = charset == 2000;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            char32_t c = big ? char32_t(bytes[i] << 8 | bytes[i + 1]) : char32_t(bytes[i + 1] << 8 | bytes[i]);
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
                const char32_t low =
                    big ? char32_t(bytes[i + 2] << 8 | bytes[i + 3]) : char32_t(bytes[i + 3] << 8 | bytes[i + 2]);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            AppendUtf8(out, c);
        }
        return out;
    }
    // Plain ASCII is the same byte in UTF-8: a run of it is appended whole.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t end = i;
        while (end < bytes.size() && bytes[end] < 0x80) ++end;
        out.append(reinterpret_cast<const char*>(bytes.data()) + i, end - i);
        if (end < bytes.size()) AppendUtf8(out, FromSingleByte(charset, bytes[end++]));
        i = end;
    }
    return out;
}
