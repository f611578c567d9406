// Lossless mapping between file-system name bytes and text.

#include "platform/rtl/PathBytes.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// The length of the well-formed UTF-8 sequence at the start of the bytes, 0 when there is none;
// its code point in ACode.
std::size_t WellFormedUtf8Sequence(std::string_view ABytes, char32_t& ACode) {
    // The cast matters where char is signed, since 0xE9 would otherwise turn negative and fail the
    // range tests. At least one byte must be present, as the lead is read without a size check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(ABytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        ACode = lead;
        return 1;
    }
    std::size_t length;
    char32_t code, minimum;
    // Each branch keeps the payload bits of the lead and the smallest code point that needs this
    // length. Leads 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, minimum = 0x10000;
    else return 0;
    if (ABytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not well formed.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    ACode = code;
    return length;
}

// Does not check for surrogates, so callers must keep them out. U+00E9 becomes C3 A9.
void AppendUtf8Sequence(std::string& AOut, char32_t ACode) {
    if (ACode < 0x80) {
        AOut += static_cast<char>(ACode);
    } else if (ACode < 0x800) {
        AOut += static_cast<char>(0xC0 | (ACode >> 6));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else if (ACode < 0x10000) {
        AOut += static_cast<char>(0xE0 | (ACode >> 12));
        AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else {
        AOut += static_cast<char>(0xF0 | (ACode >> 18));
        AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
        AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    }
}

}  // namespace

String PathBytesToText(std::string_view ABytes) {
    String text;
    text.reserve(ABytes.size());
    while (!ABytes.empty()) {
        char32_t code = 0;
        std::size_t length = WellFormedUtf8Sequence(ABytes, code);
        if (length == 0) {
            text += static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(ABytes[0]));
            // Only one byte is consumed, so a well-formed sequence starting right after a bad byte
            // is still decoded.
            ABytes.remove_prefix(1);
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives the pair
            // D83D DE00.
            text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        ABytes.remove_prefix(length);
    }
    return text;
}

std::string PathTextToBytes(std::u16string_view AText) {
    std::string bytes;
    bytes.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i];
        // Pairs must be tested before the escape range: the low half of a real pair can itself lie
        // in U+DC80..U+DCFF and would otherwise be written as a single byte.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
            AppendUtf8Sequence(bytes, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(AText[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF) {
            bytes += static_cast<char>(c - EscapeBase);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8Sequence(bytes, 0xFFFD);  // a lone surrogate of no byte
        } else {
            AppendUtf8Sequence(bytes, c);
        }
    }
    return bytes;
}
