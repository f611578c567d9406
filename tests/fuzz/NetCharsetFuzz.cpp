// Character data of the direct client decoded by the encoders of its character sets
// (TNetEncoding and the tagged LOB form), and converted between two sets. The first two
// bytes pick the sets. UTF-16 text decoded from little-endian bytes must encode back to
// those bytes.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oranet/NetCharset.h"

#include <iterator>

namespace {

const Integer Sets[] = {1, 31, 178, 170, 871, 873, 1000, 2000, 832, 846, 829, 850};

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const Integer from = Sets[data[0] % std::size(Sets)];
    const Integer to = Sets[data[1] % std::size(Sets)];
    const Integer client = (data[0] & 0x80) ? 871 : 178;
    std::span<const Byte> bytes(data + 2, size - 2);
    auto source = GetCharsetEncoding(from, client);
    auto target = GetCharsetEncoding(to, client);
    String text = source->GetWideString(bytes);
    (void)source->GetString(bytes);
    (void)TNetEncoding::Convert(*source, *target, bytes);
    if (from == 1000) {
        TBytes back = source->GetBytes(std::u16string_view(text));
        FuzzCheck(back == TBytes(bytes.begin(), bytes.begin() + text.size() * 2),
                  "UTF-16 text does not encode back to its bytes");
    }
    TNetCodePageEncoding tagged;
    String lobText = tagged.GetWideString(bytes);
    TNetCodePageEncoding again;
    FuzzCheck(again.GetWideString(tagged.GetBytes(std::u16string_view(lobText))) == lobText,
              "tagged LOB text does not survive a round trip");
    (void)CharsetMaxCharSize(from);
    (void)CharsetToCodePage(from);
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    const String sample = u"Declaraci\u00f3n \u20ac 347 \u65e5";
    for (std::size_t i = 0; i < std::size(Sets); ++i) {
        TBytes bytes;
        try {
            bytes = GetCharsetEncoding(Sets[i], 178)->GetBytes(std::u16string_view(sample));
        } catch (const EConvertError&) {
            continue;  // a set whose code page the platform does not convert
        }
        FuzzInput seed = {Byte(i), Byte((i + 4) % std::size(Sets))};
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back(seed);
    }
    TBytes tagged = TNetCodePageEncoding().GetBytes(std::u16string_view(sample));
    FuzzInput seed = {2, 2};
    seed.insert(seed.end(), tagged.begin(), tagged.end());
    seeds.push_back(seed);
    return seeds;
}
