// The grid's text readers (tab-separated 8-bit text and UTF-16 text, as the clipboard holds
// them) writing into a grid's records through each kind of selection. Bytes either import or
// end in the format error; the dataset is never left in a broken state.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/GridImportFuzzSupport.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    static GridImportFuzzBed bed;
    // The second byte picks the reader, so that one corpus serves both.
    if (size < 2) return;
    const TClass reader = data[1] & 1 ? TDBGridEhImportAsUnicodeText::StaticClass()
                                      : TDBGridEhImportAsText::StaticClass();
    std::vector<std::uint8_t> rest(data, data + size);
    rest.erase(rest.begin() + 1);
    bed.Import(reader, rest.data(), rest.size());
}

std::vector<FuzzInput> FuzzSeeds() {
    const std::string ansi = std::string("\x02") + '\0' + "7\tname\t1.5\twide\r\n\t\tx\r\n8";
    std::string wide = std::string("\x02\x01");
    for (char c : std::string("7\tname\r\n\t1.5") + '\0') wide += std::string{c, '\0'};
    return {FuzzBytes(ansi), FuzzBytes(wide)};
}
