// File lists between programs: paths to file: URIs and back.

#include "platform/display/UriList.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/PathBytes.h"

namespace {

// Converts between lists of local paths and text/uri-list strings. Reading splits the string at
// line feeds, has PathOf check and decode the lines that are neither empty nor comments, and
// silently drops those it refuses, so the result may be shorter than the list. Writing works byte
// by byte, with Unreserved deciding which bytes stand for themselves.
bool Unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of one URI line; false when it names no local file.
bool PathOf(const std::string& uri, std::string& path) {
    constexpr std::string_view scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return false;
    const std::size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos) return false;
    const std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost") return false;
    path.clear();
    for (std::size_t i = slash; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // An escape cut short by the end of the line makes both digits -1. "%2F" gives 2 * 16 + 15
        // = 47, a slash.
        const int high = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1, low = high >= 0 ? HexValue(uri[i + 2]) : -1;
        if (low < 0) return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // A decoded %00 would end the path early in C calls, so such a line is refused.
    return path.find('\0') == std::string::npos;
}

}  // namespace

std::vector<String> PathsFromUriList(const std::string& uriList) {
    std::vector<String> paths;
    std::size_t at = 0;
    while (at < uriList.size()) {
        std::size_t end = uriList.find('\n', at);
        if (end == std::string::npos) end = uriList.size();
        std::string line = uriList.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string path;
        if (!line.empty() && line[0] != '#' && PathOf(line, path)) paths.push_back(PathBytesToText(path));
        at = end + 1;
    }
    return paths;
}

std::string UriListFromPaths(const std::vector<String>& paths) {
    static const char hex[] = "0123456789ABCDEF";
    std::string list;
    for (const String& path : paths) {
        list += "file://";
        for (unsigned char c : PathTextToBytes(path)) {
            if (Unreserved(c)) {
                list += static_cast<char>(c);
            } else {
                list += '%';
                // The byte must be unsigned: 0xE9 picks hex[14] and hex[9], "%E9", where a
                // negative char would index outside the table.
                list += hex[c >> 4];
                list += hex[c & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}
