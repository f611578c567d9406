// The desktop's MIME database read from its generated files.

#include "platform/shell/ShellMimeTypes.h"

#include "platform/rtl/CodePage.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Type files are a few kilobytes; anything much larger is not one.
constexpr std::size_t MaxTypeFileBytes = 1 << 20;
// The index files list many types in one file, so they get sixteen times the room of a type file.
constexpr std::size_t MaxIndexFileBytes = 16 << 20;

// A file that cannot be opened reads as empty, which the parsers take as no entries. One over the
// limit is cut there, not refused.
std::string ReadFile(const std::string& name, std::size_t limit) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return {};
    // tellg gives -1 on failure; without the lower bound of 0 that would become a huge unsigned
    // size.
    auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg()));
    in.seekg(0);
    std::string content(std::min(size, limit), '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // Keeps just what was read, so a short read leaves no zero bytes at the end.
    content.resize(static_cast<std::size_t>(in.gcount()));
    return content;
}

// Changes ASCII letters alone, so UTF-8 bytes stay as they are and the length stays the same.
// TypeOfName relies on that when it uses a position found in the original name on the lowered one.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?[") != std::string_view::npos; }

// Passes on lines without their LF or CR LF, leaving out empty ones and # comments. A last line
// without a newline counts too.
template <typename F>
void ForEachLine(std::string_view text, F onLine) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] != '#') onLine(line);
        at = end + 1;
    }
}

// Splits into at most maxParts parts; the last one keeps the rest of the line with any further
// colons. There is always at least one part, even for an empty line.
std::vector<std::string_view> SplitColons(std::string_view line, std::size_t maxParts) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (parts.size() + 1 < maxParts) {
        std::size_t colon = line.find(':', at);
        if (colon == std::string_view::npos) break;
        parts.push_back(line.substr(at, colon - at));
        at = colon + 1;
    }
    parts.push_back(line.substr(at));
    return parts;
}

// Code 0, surrogates and values above 0x10FFFF add nothing. The others take one to four bytes:
// 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Decodes the five named entities and numeric ones in a single pass, so "&amp;lt;" gives "&lt;"
// and not "<". Anything it does not know is kept as written.
std::string DecodeEntities(std::string_view text) {
    static const std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t semi = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // An ampersand with no semicolon within the next ten characters is plain text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back(text[i]);
            continue;
        }
        std::string_view name = text.substr(i + 1, semi - i - 1);
        bool known = false;
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x';
            std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // The whole text must be digits: "&#12z;" stops at the z and stays as written. A
            // well-formed number that AppendUtf8 refuses, such as "&#0;", is dropped instead.
            if (end && *end == 0) {
                AppendUtf8(out, code);
                known = true;
            }
        } else {
            for (auto& [entity, c] : named)
                if (name == entity) {
                    out.push_back(c);
                    known = true;
                }
        }
        // The loop's own step then passes the semicolon. For an unknown entity just the ampersand
        // is copied, and the characters after it are scanned as usual.
        if (known) i = semi;
        else out.push_back(text[i]);
    }
    return out;
}

}  // namespace

// Reads lines of weight, type, pattern and optional flags, as in "50:image/png:*.png". Malformed
// lines are skipped without ending the parse.
std::vector<TMimeGlob> ParseMimeGlobs(std::string_view text) {
    std::vector<TMimeGlob> globs;
    ForEachLine(text, [&](std::string_view line) {
        auto parts = SplitColons(line, 4);
        // At most three digits are allowed in the weight, so atoi below cannot overflow.
        if (parts.size() < 3 || parts[0].empty() || parts[0].size() > 3 || parts[1].empty() || parts[2].empty()) return;
        if (!std::all_of(parts[0].begin(), parts[0].end(), [](char c) { return c >= '0' && c <= '9'; })) return;
        if (parts[1].find('/') == std::string_view::npos || parts[2] == "__NOGLOBS__") return;
        TMimeGlob glob;
        glob.weight = std::atoi(std::string(parts[0]).c_str());
        glob.type = parts[1];
        glob.pattern = parts[2];
        glob.caseSensitive = parts.size() > 3 && parts[3].find("cs") != std::string_view::npos;
        globs.push_back(std::move(glob));
    });
    return globs;
}

// Reads lines of type and icon name, split at the first colon; a line with either side empty is
// skipped.
std::vector<std::pair<std::string, std::string>> ParseMimeGenericIcons(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> icons;
    ForEachLine(text, [&](std::string_view line) {
        auto parts = SplitColons(line, 2);
        if (parts.size() == 2 && !parts[0].empty() && !parts[1].empty()) icons.emplace_back(parts[0], parts[1]);
    });
    return icons;
}

// Takes the first comment element without attributes, so translations, which carry a language
// attribute, are passed over. No such element gives an empty text.
std::string ParseMimeComment(std::string_view xml) {
    constexpr std::string_view open = "<comment>", close = "</comment>";
    std::size_t start = xml.find(open);
    if (start == std::string_view::npos) return {};
    start += open.size();
    std::size_t end = xml.find(close, start);
    if (end == std::string_view::npos) return {};
    return DecodeEntities(xml.substr(start, end - start));
}

TMimeDatabase::TMimeDatabase(const std::vector<std::string>& mimeFolders) : folders_(mimeFolders) {
    // Folders are read in order of precedence. Their globs keep that order, which decides between
    // equal patterns in Consider.
    for (const auto& folder : folders_) {
        for (auto& glob : ParseMimeGlobs(ReadFile(folder + "/globs2", MaxIndexFileBytes))) globs_.push_back(std::move(glob));
        for (auto& [type, icon] : ParseMimeGenericIcons(ReadFile(folder + "/generic-icons", MaxIndexFileBytes)))
            genericIcons_.emplace(type, icon);  // the first folder's entry stays
    }
    // The patterns are sorted into two maps for quick lookup and a rest that must be tried one by
    // one. "makefile" is a literal, "*.tar.gz" goes under the suffix "tar.gz", and "readme*" or
    // "*.[ch]" go to the rest. The maps hold indexes into globs_, so it must not be reordered
    // afterwards.
    for (std::size_t i = 0; i < globs_.size(); ++i) {
        const TMimeGlob& glob = globs_[i];
        std::string_view pattern = glob.pattern;
        if (!HasWildcards(pattern)) {
            literals_[glob.caseSensitive ? glob.pattern : Lower(pattern)].push_back(i);
        } else if (pattern.size() > 2 && pattern.substr(0, 2) == "*." && !HasWildcards(pattern.substr(2))) {
            // Case-sensitive suffixes are filed in lower case as well; TypeOfName checks their
            // real case after the lookup.
            suffixes_[Lower(pattern.substr(2))].push_back(i);
        } else {
            others_.push_back(i);
        }
    }
}

// The higher weight wins, then the longer pattern: at equal weight "*.tar.gz" (8) beats "*.gz"
// (4). A full tie keeps the match found first. The type is kept as a pointer into the glob, so the
// glob must outlive the match.
void TMimeDatabase::Consider(const TMimeGlob& glob, TMatch& best) const {
    if (glob.weight > best.weight || (glob.weight == best.weight && glob.pattern.size() > best.length)) {
        best.weight = glob.weight;
        best.length = glob.pattern.size();
        best.type = &glob.type;
    }
}

std::string TMimeDatabase::TypeOfName(const std::string& fileName) const {
    TMatch best;
    std::string lower = Lower(fileName);
    // Case-sensitive literals are filed as written and the others in lower case, so both spellings
    // are looked up. The lowered "MAKEFILE" may hit a case-sensitive "makefile", which the
    // comparison with the real name then rejects. Meeting a pattern twice changes nothing.
    for (const std::string* key : {&fileName, static_cast<const std::string*>(&lower)}) {
        if (auto it = literals_.find(*key); it != literals_.end())
            for (std::size_t i : it->second)
                if (!globs_[i].caseSensitive || globs_[i].pattern == fileName) Consider(globs_[i], best);
    }
    // Every dot starts a candidate suffix: "a.tar.gz" tries "tar.gz" and "gz".
    for (std::size_t dot = fileName.find('.'); dot != std::string::npos; dot = fileName.find('.', dot + 1)) {
        auto it = suffixes_.find(lower.substr(dot + 1));
        if (it == suffixes_.end()) continue;
        for (std::size_t i : it->second) {
            const TMimeGlob& glob = globs_[i];
            // Compares with the pattern after its "*.": "x.c" finds a case-sensitive "*.C" under
            // "c" but does not match it.
            if (glob.caseSensitive && fileName.compare(dot + 1, std::string::npos, glob.pattern, 2) != 0) continue;
            Consider(glob, best);
        }
    }
    for (std::size_t i : others_) {
        const TMimeGlob& glob = globs_[i];
        // With no flags the wildcards also match a leading dot. Patterns without case sensitivity
        // are compared with both sides lowered.
        bool matches = glob.caseSensitive ? fnmatch(glob.pattern.c_str(), fileName.c_str(), 0) == 0
                                          : fnmatch(Lower(glob.pattern).c_str(), lower.c_str(), 0) == 0;
        if (matches) Consider(glob, best);
    }
    return best.type ? *best.type : std::string(MimeTypeUnknown);
}

// Names go from the specific to the general: "image/png" gives "image-png", then the database's
// generic icon or, without one, "image-x-generic".
std::vector<std::string> TMimeDatabase::IconNames(const std::string& type) const {
    std::string own = type;
    std::replace(own.begin(), own.end(), '/', '-');
    std::vector<std::string> names{own};
    if (auto it = genericIcons_.find(type); it != genericIcons_.end()) names.push_back(it->second);
    else names.push_back(type.substr(0, type.find('/')) + "-x-generic");
    return names;
}

String TMimeDatabase::Description(const std::string& type) const {
    // A type is two names; anything else must not become a path.
    auto slash = type.find('/');
    if (slash == std::string::npos || slash == 0 || type.find('/', slash + 1) != std::string::npos ||
        type.find("..") != std::string::npos)
        return {};
    // The lock is held while the files are read, so threads asking for the same type at once read
    // it a single time.
    std::lock_guard guard(descriptionsLock_);
    if (auto it = descriptions_.find(type); it != descriptions_.end()) return it->second;
    String description;
    for (const auto& folder : folders_) {
        std::string comment = ParseMimeComment(ReadFile(folder + "/" + type + ".xml", MaxTypeFileBytes));
        // The first folder with a comment wins; a type file without one lets the later folders
        // answer.
        if (!comment.empty()) {
            description = Utf8ToString(comment);
            break;
        }
    }
    // An empty answer is kept too, so a type without a description is not searched for on disk
    // again.
    descriptions_.emplace(type, description);
    return description;
}

std::vector<TRegistryTextValue> TMimeDatabase::ClassesRoot() const {
    // Per extension the best pattern's type, as TypeOfName would answer for "x.ext".
    std::map<std::string, const TMimeGlob*> byExtension;
    for (const auto& [suffix, indexes] : suffixes_) {
        // A registry extension is one suffix, so "tar.gz" has no key of its own.
        if (suffix.find('.') != std::string::npos) continue;
        for (std::size_t i : indexes) {
            const TMimeGlob*& best = byExtension[suffix];
            // Equal weights keep the glob read first, that is, the one of the earlier folder.
            if (!best || globs_[i].weight > best->weight) best = &globs_[i];
        }
    }
    std::vector<TRegistryTextValue> values;
    // Serves as a sorted set, so a type shared by several extensions is described once.
    std::map<std::string, bool> types;
    for (const auto& [extension, glob] : byExtension) {
        String key = u"." + Utf8ToString(extension), type = Utf8ToString(glob->type);
        values.push_back({key, u"", type});
        values.push_back({key, u"Content Type", type});
        types[glob->type] = true;
    }
    // Added by hand so that folders get their description even when no extension leads to that
    // type.
    types[MimeTypeFolder] = true;
    for (const auto& [type, unused] : types) {
        String description = Description(type);
        if (!description.empty()) values.push_back({Utf8ToString(type), u"", description});
    }
    return values;
}

// The user's folder comes first, so its entries win over the system's. An unset variable and an
// empty one are treated alike, and with neither XDG_DATA_HOME nor HOME there is no user folder.
std::vector<std::string> MimeFoldersFromEnvironment() {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    std::vector<std::string> folders;
    std::string home = env("XDG_DATA_HOME");
    if (home.empty() && !env("HOME").empty()) home = env("HOME") + "/.local/share";
    if (!home.empty()) folders.push_back(home + "/mime");
    std::string dirs = env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::stringstream list(dirs);
    // Empty entries are skipped: "/a::/b" gives two folders.
    for (std::string dir; std::getline(list, dir, ':');)
        if (!dir.empty()) folders.push_back(dir + "/mime");
    return folders;
}

namespace {

std::mutex databaseLock;
std::shared_ptr<const TMimeDatabase> database;

}  // namespace

// The database is built under the lock on first use, so it is made once. Callers share ownership
// and may go on using theirs after a reload has dropped it here.
std::shared_ptr<const TMimeDatabase> MimeDatabase() {
    std::lock_guard guard(databaseLock);
    if (!database) database = std::make_shared<TMimeDatabase>(MimeFoldersFromEnvironment());
    return database;
}

void ReloadMimeDatabase() {
    {
        // The lock ends with this block, before the registration: MimeDatabase takes the same
        // lock, and a provider called at that point would otherwise wait for itself.
        std::lock_guard guard(databaseLock);
        database.reset();
    }
    // The classes view is made from the database, so it is read again too.
    RegisterMimeClassesRoot();
}

// A type without a description is shown by its own name, such as "image/png".
String ShellTypeName(const std::string& mimeType) {
    String description = MimeDatabase()->Description(mimeType);
    return description.empty() ? Utf8ToString(mimeType) : description;
}

// For a folder the name is not looked at, so a folder called "a.png" is not taken for a picture.
std::string ShellMimeTypeOf(const std::string& fileName, bool isFolder) {
    return isFolder ? std::string(MimeTypeFolder) : MimeDatabase()->TypeOfName(fileName);
}

void RegisterMimeClassesRoot() {
    // The provider asks for the database when it is called instead of holding on to one, so it
    // sees the current database after a reload.
    SetRegistryStoreProvider(HKEY_CLASSES_ROOT, [] { return MimeDatabase()->ClassesRoot(); });
}
