// The system's ISO 3166-1 list (JSON) and its Spanish message catalogue, which the residence
// rule reads for the countries' names: a damaged or truncated file of either raises the error
// that names it and is never read past its end.
#include "tests/fuzz/FuzzSupport.h"

#include "app/PaisesIso.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The input: two bytes giving the list's length (little-endian), the list, then the catalogue.
std::pair<std::string, std::string> SplitInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return {};
    const std::size_t wanted = std::size_t(data[0]) | (std::size_t(data[1]) << 8);
    const std::size_t listLength = std::min(wanted, size - 2);
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    return {std::string(bytes, listLength), std::string(bytes + listLength, size - 2 - listLength)};
}

void PutWord(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out += char((v >> (8 * k)) & 0xff);
}

// A little-endian catalogue of the pairs given, laid out as the message compiler lays it out:
// the header, the two tables of (length, offset), then the texts each ended by a NUL.
std::string Catalogue(const std::vector<std::pair<std::string, std::string>>& pairs) {
    const auto n = std::uint32_t(pairs.size());
    const std::uint32_t originals = 28, translations = originals + 8 * n;
    std::uint32_t at = translations + 8 * n;
    std::string head, tables, texts;
    PutWord(head, 0x950412deu);
    PutWord(head, 0);
    PutWord(head, n);
    PutWord(head, originals);
    PutWord(head, translations);
    PutWord(head, 0);
    PutWord(head, at);
    std::string translationTable;
    for (int side = 0; side < 2; ++side) {
        for (const auto& pair : pairs) {
            const std::string& text = side == 0 ? pair.first : pair.second;
            PutWord(side == 0 ? tables : translationTable, std::uint32_t(text.size()));
            PutWord(side == 0 ? tables : translationTable, at);
            texts += text + '\0';
            at += std::uint32_t(text.size()) + 1;
        }
    }
    return head + tables + translationTable + texts;
}

FuzzInput Seed(const std::string& list, const std::string& catalogue) {
    std::string bytes;
    bytes += char(list.size() & 0xff);
    bytes += char((list.size() >> 8) & 0xff);
    return FuzzBytes(std::string_view(bytes + list + catalogue));
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const auto [list, catalogue] = SplitInput(data, size);
    try {
        const std::vector<TNombrePais> names = NombresPaisDe(list, "lista", catalogue, "catalogo");
        FuzzCheck(!names.empty(), "a list read whole with no country");
        for (const TNombrePais& name : names) FuzzCheck(name.second.size() == 2, "a country without its two letters");
    } catch (const EInOutError&) {
        // A file not of its form: the error names it.
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    const std::string list =
        R"({"3166-1": [{"alpha_2": "DE", "name": "Germany", "official_name": "Federal Republic of Germany"},)"
        R"( {"alpha_2": "US", "name": "United States", "official_name": "United States of America"},)"
        R"( {"alpha_2": "GR", "common_name": "Gr\u00e8ce", "name": "Greece"}]})";
    const std::string catalogue = Catalogue({{"Germany", "Alemania"},
                                             {"Federal Republic of Germany", "República Federal de Alemania"},
                                             {"United States", "Estados Unidos"},
                                             {"Greece", "Grecia"}});
    return {Seed(list, catalogue), Seed(R"({"3166-1": []})", Catalogue({})), Seed(list, catalogue.substr(0, 40))};
}
