/*
 * Converts between UTF-8 and UTF-16 one code point at a time: each direction decodes a char32_t
 * from its input and passes it to the appender of the other encoding. All checking happens while
 * decoding, so the appenders rely on getting no surrogates and nothing above U+10FFFF. No state is
 * kept between calls, so a sequence split over two inputs is not joined.
 */
#include "platform/rtl/CodePage.h"

namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

void AppendUtf16(String& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<Char>(cp));
    } else {
        // U+1F600 leaves 0xF600 here: the upper bits 0x3D give 0xD83D, the low ten bits 0x200 give
        // 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
    }
}

void AppendUtf8(UTF8String& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence starting at utf8[i]; advances i past what was consumed.
char32_t DecodeUtf8(std::string_view utf8, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1F; min = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0F; min = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07; min = 0x10000; }
    else return ReplacementChar;
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, as it may start the next character: E2
        // 41 gives U+FFFD, then 'A'.
        if (i >= utf8.size() || (byte(i) & 0xC0) != 0x80) return ReplacementChar;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    // Catches what the lead ranges let through: E0 80 80 decodes to 0, below min 0x800, and ED A0
    // 80 to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ReplacementChar;
    return cp;
}

}  // namespace

String Utf8ToString(std::string_view utf8) {
    String out;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) AppendUtf16(out, DecodeUtf8(utf8, i));
    return out;
}

UTF8String StringToUtf8(std::u16string_view text) {
    UTF8String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate at the very end fails the bound test and is replaced below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = ReplacementChar;
        }
        AppendUtf8(out, c);
    }
    return out;
}
