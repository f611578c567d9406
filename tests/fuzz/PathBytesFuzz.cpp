// File-system names as any program may have made them: every byte string comes back from
// text as the same bytes, and text of well-formed UTF-8 is that text.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/PathBytes.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const String text = PathBytesToText(bytes);
    FuzzCheck(text.size() <= bytes.size(), "more characters than bytes");
    FuzzCheck(PathTextToBytes(text) == bytes, "a name did not come back as its bytes");
    const String again = PathBytesToText(PathTextToBytes(text));
    FuzzCheck(again == text, "text of a name changed on a second trip");
}

std::vector<FuzzInput> FuzzSeeds() {
    return {FuzzBytes(std::string_view("plain.txt")), FuzzBytes(std::string_view("with space \xC3\xA9.txt")),
            FuzzBytes(std::string_view("latin-\xE9.txt")), FuzzBytes(std::string_view("\xED\xA0\x80 \xF0\x9F\x98\x80 \xC0\xAF"))};
}
