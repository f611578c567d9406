// Text conversions between code pages and UTF-16 (AnsiToString, StringToAnsi,
// ConvertCodePage, the UTF-8 routines). The first byte picks the code page. Bytes that a
// single-byte page decodes (no replacement character) must encode back to themselves; for
// every page, text decoded without a replacement character encodes back to bytes that
// decode the same.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr Cardinal Pages[] = {874,  1250, 1251, 1252, 1253, 1254, 1255, 1256,     1257,     1258,    28591,
                              20127, 932, 936,  949,  950,  54936, CP_UTF8, CP_UTF16LE, CP_UTF16BE};

bool SingleByte(Cardinal page) { return page == 874 || (page >= 1250 && page <= 1258) || page == CP_LATIN1; }

bool HasLoneSurrogate(const String& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        Char c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                ++i;
                continue;
            }
            return true;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) return true;
    }
    return false;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    Cardinal page = Pages[data[0] % std::size(Pages)];
    Cardinal other = Pages[data[1] % std::size(Pages)];
    std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    String text = AnsiToString(bytes, page);
    AnsiString encoded = StringToAnsi(text, page);
    if (text.find(u'\uFFFD') == String::npos) {
        if (SingleByte(page) && encoded != bytes)
            FuzzFail("8-bit data does not survive code page " + std::to_string(page));
        FuzzCheck(AnsiToString(encoded, page) == text, "decoded text does not encode back to the same text");
    }
    ConvertCodePage(bytes, page, other);

    String utf16(reinterpret_cast<const Char*>(bytes.data()), bytes.size() / 2);
    if (!HasLoneSurrogate(utf16))
        FuzzCheck(Utf8ToString(StringToUtf8(utf16)) == utf16, "UTF-16 text does not survive UTF-8");
    String fromUtf8 = Utf8ToString(bytes);
    FuzzCheck(!HasLoneSurrogate(fromUtf8), "UTF-8 decoding made a lone surrogate");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    const String sample = u"Declaraci\u00f3n \u20ac 347 \u65e5\u672c \U0001F600";
    for (std::size_t i = 0; i < std::size(Pages); ++i) {
        AnsiString bytes = StringToAnsi(sample, Pages[i]);
        FuzzInput seed = {std::uint8_t(i), std::uint8_t((i + 1) % std::size(Pages))};
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back(seed);
    }
    return seeds;
}
