// File lists another program offers in a drag (PathsFromUriList). The paths read, written
// back as a list, read back the same.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/display/UriList.h"

#include <string>

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::vector<String> paths = PathsFromUriList(std::string(reinterpret_cast<const char*>(data), size));
    FuzzCheck(PathsFromUriList(UriListFromPaths(paths)) == paths, "a written file list reads back other paths");
}

std::vector<FuzzInput> FuzzSeeds() {
    return {FuzzBytes(UriListFromPaths({u"/tmp/a b.txt", u"/home/\u00f1/x%y"})),
            FuzzBytes(std::string_view("# comment\nfile://localhost/etc/hosts\nhttp://x/y\nfile://other/z\nfile:///bad%zz\n"))};
}
