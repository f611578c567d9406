// The alias file reader (ReadTNSAliases): lines, comments, parentheses and include lines over
// a handful of files held in memory, so includes can point at each other or at themselves.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oracle/OraServerEnumerator.h"

#include <map>

namespace {

// The input is the alias file and up to three include files, separated by NUL bytes; the first
// byte picks the client version.
constexpr const char16_t* TnsFuzzFileNames[] = {u"/f/tnsnames.ora", u"/f/a.ora", u"/f/sub/b.ora", u"/f/c.ora"};

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const Word version = data[0] & 1 ? 8100 : 10200;
    std::map<String, String> files;
    std::size_t start = 1, index = 0;
    for (std::size_t i = 1; i <= size && index < 4; ++i) {
        if (i < size && data[i] != 0) continue;
        files[TnsFuzzFileNames[index++]] = FuzzText(data + start, i - start);
        start = i + 1;
    }
    const TTNSFileOpener open = [&files](const String& name, String& text) {
        auto found = files.find(name);
        if (found == files.end()) return false;
        text = found->second;
        return true;
    };
    for (const String& alias : ReadTNSAliases(TnsFuzzFileNames[0], files[TnsFuzzFileNames[0]], open, version))
        FuzzCheck(!alias.empty(), "an empty alias");
}

std::vector<FuzzInput> FuzzSeeds() {
    const std::string entry = " = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521)))\n";
    return {
        FuzzBytes("\x01PROD.WORLD" + entry + "# comment\nA, B" + entry),
        FuzzBytes(std::string("\x00", 1) + "IFILE = a.ora\nX" + entry + std::string("\x00", 1) +
                  "IFILE = sub/b.ora\nY" + entry + std::string("\x00", 1) + "IFILE = ../a.ora\nIFILE = /f/c.ora\n" +
                  std::string("\x00", 1) + "IFILE = tnsnames.ora\nZ" + entry),
    };
}
