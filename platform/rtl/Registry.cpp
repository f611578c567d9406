/*
 * Provides the Windows registry functions on top of text store files, and the Delphi-style
 * TRegistry and ini-file classes on top of those functions. A call resolves its handle to a root
 * and a path, loads that root's tree on first use and walks to the node. A change is applied to a
 * copy of the tree, written to disk and only then made current. All state sits in one shared
 * Registry object, and the platform functions hold its mutex while they use it. Handles store
 * paths rather than nodes, so they outlive reloads and replaced trees.
 */
#include "platform/rtl/Registry.h"

#include "platform/rtl/Streams.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PathBytes.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

// Store file format (UTF-8 text, one statement per line):
//
//     QVREG 1
//     # comment
//     key "Software\\Torvenca\\Quilvaro"
//     value "Servidor" 1 "ora1"
//     value "Directa" 4 dword:1
//     value "Icono" 3 hex:0aff
//     value "" 1 "the key's default value"
//
// The first statement is the header. "key" starts a key given by its full path from the root
// ("" for the root itself); the keys above it exist implicitly, and every key is written,
// empty ones included. The "value" lines after it belong to that key: the value's name, its
// type number, then the data as a quoted text (REG_SZ and REG_EXPAND_SZ: the text without its
// terminating zero, which is restored on reading), "dword:" and a decimal (REG_DWORD) or
// "hex:" and two hexadecimal digits per byte (anything else, or strings that are not one
// zero-terminated text). Quoted texts escape "\" as \\, a quote as \" and control characters
// and unpaired surrogates as \uXXXX. Anything else makes the file corrupt.

namespace {

// --- the in-memory tree ---------------------------------------------------------------------

Char Fold(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }

// Orders names by their folded characters, so a key map finds "SOFTWARE" under "Software" and
// lists its keys in that order. The spelling first inserted is the one kept.
struct CaseLess {
    bool operator()(const String& a, const String& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](Char x, Char y) { return Fold(x) < Fold(y); });
    }
};

// Two names are equal when neither sorts before the other, so value names match by the same rule
// as key names.
bool SameName(const String& a, const String& b) { return !CaseLess()(a, b) && !CaseLess()(b, a); }

// Holds the raw bytes as the caller gave them. Text is UTF-16 with the low byte first, but nothing
// forces a string type to hold an even count of bytes or a terminating zero.
struct RegValue {
    String name;
    DWORD type = REG_NONE;
    std::vector<Byte> data;
};

// A key owns its sub-keys. Values keep the order in which they were added, and their names are
// unique without regard to case because the code that adds one looks for it first.
struct Node {
    std::map<String, std::unique_ptr<Node>, CaseLess> keys;
    std::vector<RegValue> values;

    // Copies the whole subtree, so changes to the copy never show in the original.
    std::unique_ptr<Node> Clone() const {
        auto copy = std::make_unique<Node>();
        copy->values = values;
        for (const auto& [name, child] : keys) copy->keys.emplace(name, child->Clone());
        return copy;
    }
    // The result points into the vector and is valid only until values are added or removed.
    RegValue* FindValue(const String& name) {
        for (auto& v : values)
            if (SameName(v.name, name)) return &v;
        return nullptr;
    }
};

using Path = std::vector<String>;

// Empty parts are dropped, so "\A\\B\" gives A and B. Null and "" both give an empty path, which
// stands for the starting key itself.
Path SplitPath(const Char* subKey) {
    Path path;
    if (!subKey) return path;
    String part;
    for (const Char* p = subKey; *p; ++p) {
        if (*p == u'\\') {
            if (!part.empty()) path.push_back(std::move(part));
            // A moved-from string has an unspecified value, so it is cleared before the next part
            // is collected.
            part.clear();
        } else {
            part.push_back(*p);
        }
    }
    if (!part.empty()) path.push_back(std::move(part));
    return path;
}

// Creates nothing: the first missing name gives null. An empty path returns the starting node.
Node* Walk(Node* root, const Path& path) {
    Node* node = root;
    for (const auto& name : path) {
        auto it = node->keys.find(name);
        if (it == node->keys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

// --- store files ----------------------------------------------------------------------------

String Quote(const String& s) {
    String out = u"\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        Char c = s[i];
        // A complete surrogate pair can be written as UTF-8 and is kept as it is. A lone half
        // cannot, and takes the escape below.
        bool pairStart = c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
        if (c == u'\\' || c == u'"') {
            out.push_back(u'\\');
            out.push_back(c);
        } else if (pairStart) {
            out.push_back(c);
            out.push_back(s[++i]);
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u"\\u" + IntToHex(Integer(c), 4);
        } else {
            out.push_back(c);
        }
    }
    return out + u"\"";
}

// Gives 0aff for the bytes 10 and 255. Empty data gives no digits, and the bare "hex:" that
// results is read back as empty data.
std::string HexBytes(const std::vector<Byte>& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (Byte b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// A string value that is exactly one zero-terminated text can be written as text.
bool AsText(const RegValue& v, String& text) {
    // The shortest text is the terminator alone, two bytes. An odd count cannot be whole UTF-16
    // characters, so such data is left to the hexadecimal form.
    if ((v.type != REG_SZ && v.type != REG_EXPAND_SZ) || v.data.size() < 2 || v.data.size() % 2) return false;
    // The terminator is not counted: six bytes make a text of two characters.
    text.assign(v.data.size() / 2 - 1, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<Char>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
        // A zero before the end means more than one text, so the value is written as bytes
        // instead.
        if (text[i] == 0) return false;
    }
    return v.data[v.data.size() - 2] == 0 && v.data.back() == 0;
}

// Writes the key, then its values, then its sub-keys depth first. Every key line carries the full
// path, so the reader needs no nesting, and the values must follow their own key line before any
// child is written.
void WriteNode(std::string& out, const Node& node, const String& path) {
    out += "key " + StringToUtf8(Quote(path)) + "\n";
    for (const auto& v : node.values) {
        out += "value " + StringToUtf8(Quote(v.name)) + " " + std::to_string(v.type) + " ";
        String text;
        if (AsText(v, text)) {
            out += StringToUtf8(Quote(text));
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            // The low byte comes first: 01 02 00 00 gives 513. The top byte is widened to DWORD
            // before the shift, because as a plain int it could run into the sign bit.
            DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (DWORD(v.data[3]) << 24);
            out += "dword:" + std::to_string(d);
        } else {
            // The type number is already on the line, so a REG_DWORD of an unusual size keeps both
            // its type and its exact bytes.
            out += "hex:" + HexBytes(v.data);
        }
        out += "\n";
    }
    // The root has an empty path, so its children are written as "Software" rather than
    // "\Software".
    for (const auto& [name, child] : node.keys) WriteNode(out, *child, path.empty() ? name : path + u"\\" + name);
}

// Thrown with a bare reason by the parsing helpers. ParseStore adds the line number, and LoadHive
// turns the result into the hive's error text.
struct ParseError {
    std::string reason;
};

// Reads one line from left to right, and each public method first skips blanks. It only views the
// text, so the line must stay unchanged while the parser is in use.
class LineParser {
public:
    explicit LineParser(std::string_view line) : s_(line) {}

    bool AtEnd() {
        SkipBlanks();
        return i_ >= s_.size();
    }
    // A word ends only at a blank or at the end of the line. An empty word is an error, so a
    // statement with too few items is reported here.
    std::string Word() {
        SkipBlanks();
        std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t') ++i_;
        if (start == i_) throw ParseError{"missing item"};
        return std::string(s_.substr(start, i_ - start));
    }
    bool NextIsQuote() {
        SkipBlanks();
        return i_ < s_.size() && s_[i_] == '"';
    }
    String Quoted() {
        SkipBlanks();
        if (i_ >= s_.size() || s_[i_] != '"') throw ParseError{"quoted text expected"};
        ++i_;
        std::string raw;
        String out;
        auto flush = [&] {
            out += Utf8ToString(raw);
            raw.clear();
        };
        while (true) {
            if (i_ >= s_.size()) throw ParseError{"unterminated quoted text"};
            char c = s_[i_++];
            if (c == '"') break;
            if (c != '\\') {
                raw.push_back(c);
                continue;
            }
            if (i_ >= s_.size()) throw ParseError{"unterminated quoted text"};
            char e = s_[i_++];
            if (e == '\\' || e == '"') {
                // Both of these escapes stand for a single ASCII character, so they can join the
                // bytes waiting to be decoded.
                raw.push_back(e);
            } else if (e == 'u' && i_ + 4 <= s_.size()) {
                // The waiting bytes are decoded first, or the text before the escape would end up
                // after it.
                flush();
                Cardinal code = 0;
                for (int k = 0; k < 4; ++k) {
                    char h = s_[i_++];
                    int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                            : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
                    if (d < 0) throw ParseError{"bad \\u escape"};
                    code = code * 16 + static_cast<Cardinal>(d);
                }
                out.push_back(static_cast<Char>(code));
            } else {
                throw ParseError{"unknown escape"};
            }
        }
        flush();
        return out;
    }

private:
    void SkipBlanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    std::string_view s_;
    std::size_t i_ = 0;
};

// Turns "0aff" into 10 and 255, accepting digits in either case. An empty text gives no bytes.
std::vector<Byte> ParseHex(std::string_view hex) {
    if (hex.size() % 2) throw ParseError{"odd number of hexadecimal digits"};
    std::vector<Byte> out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            char h = hex[i + k];
            int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                    : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
            if (d < 0) throw ParseError{"bad hexadecimal digit"};
            v = v * 16 + static_cast<unsigned>(d);
        }
        out.push_back(static_cast<Byte>(v));
    }
    return out;
}

DWORD ParseNumber(const std::string& word, DWORD max) {
    // Only plain digits pass, without sign or blanks. Ten digits are enough for 4294967295 and few
    // enough that the conversion below cannot overflow.
    if (word.empty() || word.size() > 10 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw ParseError{"bad number"};
    unsigned long long v = std::stoull(word);
    // Needed besides the length check: 4294967296 also has ten digits.
    if (v > max) throw ParseError{"number out of range"};
    return static_cast<DWORD>(v);
}

// Builds a complete tree or throws. One bad statement rejects the whole content, so a half-read
// store is never handed on.
std::unique_ptr<Node> ParseStore(const std::string& content) {
    auto root = std::make_unique<Node>();
    Node* current = nullptr;
    bool headerSeen = false;
    std::istringstream in(content);
    std::string line;
    int lineNo = 0;
    try {
        while (std::getline(in, line)) {
            ++lineNo;
            // Lines ending in CR LF are accepted: getline removes only the LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            LineParser p(line);
            // A line is a comment only when its first non-blank character is "#"; one inside a
            // quoted text further on does not count. Blank and comment lines may also come before
            // the header.
            if (p.AtEnd() || line.find_first_not_of(" \t") == line.find('#')) continue;
            std::string word = p.Word();
            if (!headerSeen) {
                if (word != "QVREG" || p.Word() != "1" || !p.AtEnd()) throw ParseError{"not a registry store"};
                headerSeen = true;
                continue;
            }
            if (word == "key") {
                String path = p.Quoted();
                // Every path starts again at the root, so "" selects the root itself. Naming a key
                // that already exists goes back into it, and its later values are added to those
                // it has.
                current = root.get();
                for (const auto& name : SplitPath(path.c_str())) {
                    auto& child = current->keys[name];
                    if (!child) child = std::make_unique<Node>();
                    current = child.get();
                }
            } else if (word == "value") {
                if (!current) throw ParseError{"value outside a key"};
                RegValue v;
                v.name = p.Quoted();
                // The type number is kept whatever it is, so types without a form of their own
                // also survive a round trip.
                v.type = ParseNumber(p.Word(), 0xFFFFFFFFu);
                if (p.NextIsQuote()) {
                    String text = p.Quoted();
                    for (Char c : text) {
                        // Low byte first: "A" becomes 41 00. The two zero bytes after the loop
                        // restore the terminator that the file leaves out.
                        v.data.push_back(static_cast<Byte>(c & 0xFF));
                        v.data.push_back(static_cast<Byte>(c >> 8));
                    }
                    v.data.push_back(0);
                    v.data.push_back(0);
                } else {
                    std::string data = p.Word();
                    if (data.rfind("dword:", 0) == 0) {
                        DWORD d = ParseNumber(data.substr(6), 0xFFFFFFFFu);
                        // The reverse of the writing side: 513 becomes 01 02 00 00.
                        v.data = {Byte(d), Byte(d >> 8), Byte(d >> 16), Byte(d >> 24)};
                    } else if (data.rfind("hex:", 0) == 0) {
                        v.data = ParseHex(std::string_view(data).substr(4));
                    } else {
                        throw ParseError{"unknown data form"};
                    }
                }
                // Names are compared without case, so "Servidor" and "SERVIDOR" under one key make
                // the store corrupt.
                if (current->FindValue(v.name)) throw ParseError{"value given twice"};
                current->values.push_back(std::move(v));
            } else {
                throw ParseError{"unknown statement '" + word + "'"};
            }
            if (!p.AtEnd()) throw ParseError{"unexpected text at the end of the line"};
        }
        // An empty file counts as an empty store, but content made up only of comments or blanks
        // is refused for lack of a header.
        if (!headerSeen && !content.empty()) throw ParseError{"not a registry store"};
    } catch (const ParseError& e) {
        throw ParseError{"line " + std::to_string(lineNo) + ": " + e.reason};
    }
    return root;
}

// Creates missing parents first, by calling itself on the path up to the last slash. New
// directories are open to their owner only, and an existing entry that is not a directory gives
// false.
bool MakeDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash))) return false;
    // EEXIST counts as success because another process may create the directory between the stat
    // and this call.
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes the whole file beside the old one and renames it over it, so a reader or a crash
// sees either the old content or the new one, never a mixture.
bool WriteAtomically(const std::string& file, const std::string& content) {
    auto slash = file.find_last_of('/');
    // A bare file name belongs to the working directory, which is then also the directory
    // synchronised at the end.
    std::string dir = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    if (!MakeDirectories(dir)) return false;
    // The temporary file lies in the same directory because a rename cannot cross file systems.
    std::string temp = file + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode passed to open applies only to a file it creates, so a temporary file left from an
    // earlier run is brought to owner-only access here.
    bool ok = fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        // A write may take only part of the content, so the loop goes on from the bytes done. An
        // interrupted call is repeated, and any other failure ends the loop.
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on a
    // file whose content was never stored.
    ok = ok && fsync(fd) == 0;
    // close stands on the left so that it runs even when an earlier step failed.
    ok = (close(fd) == 0) && ok;
    if (!ok || rename(temp.c_str(), file.c_str()) != 0) {
        // On failure only the temporary file is removed; the old store keeps its name and content.
        unlink(temp.c_str());
        return false;
    }
    // Synchronising the directory makes the rename itself last through a crash. A failure here is
    // ignored, since the new file is already in place.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

// --- hives and handles ----------------------------------------------------------------------

struct Hive {
    // Set on first use even when the file is missing or corrupt, so the file is not read again
    // until the hive is dropped from the map.
    bool loaded = false;
    // Replaced as a whole by each successful change, so Node pointers must not be kept across one.
    std::unique_ptr<Node> root;
    // When not empty, the store is corrupt: reads and changes both give ERROR_BADDB, which also
    // keeps the damaged file from being overwritten.
    String error;
};

// Refers to a key by path, so a key deleted meanwhile is noticed at the next lookup. The access
// rights are consulted when values are set or deleted and when keys are created, not on reads.
struct Handle {
    HKEY root;
    Path path;
    REGSAM access;
};

struct Registry {
    // Recursive because a provider runs while the lock is held and may call registry functions on
    // the same thread.
    std::recursive_mutex mutex;
    std::map<HKEY, Hive> hives;
    std::map<HKEY, String> fileOverrides;
    std::map<HKEY, TRegistryStoreProvider> providers;
    std::map<HKEY, Handle> handles;
    // Only counts up, so a closed handle is reported as invalid instead of reaching a key opened
    // later.
    HKEY nextHandle = 0x1000;
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

// A range test, so it relies on the predefined roots having consecutive numbers and on opened
// handles staying outside them.
bool IsRoot(HKEY key) { return key >= HKEY_CLASSES_ROOT && key <= HKEY_USERS; }

// For the current user, QV_HKCU_FILE wins, then XDG_CONFIG_HOME, then HOME, then the working
// directory. With only HOME=/home/u set, the store is /home/u/.config/quilvaro/registry/user.reg.
// A variable set to nothing counts as unset.
String DefaultStoreFile(HKEY root) {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    if (root == HKEY_CURRENT_USER) {
        if (auto f = env("QV_HKCU_FILE"); !f.empty()) return PathBytesToText(f);
        std::string base = env("XDG_CONFIG_HOME");
        if (base.empty()) {
            std::string home = env("HOME");
            base = (home.empty() ? std::string(".") : home) + "/.config";
        }
        return PathBytesToText(base + "/quilvaro/registry/user.reg");
    }
    // Without the variable the name is empty, which LoadHive takes as "no file" and may answer
    // from a provider.
    if (root == HKEY_LOCAL_MACHINE) return PathBytesToText(env("QV_HKLM_FILE"));
    return {};
}

// The caller must already hold the registry mutex. A file set by SetRegistryStoreFile goes before
// the default one.
String StoreFileLocked(HKEY root) {
    auto& r = Reg();
    auto it = r.fileOverrides.find(root);
    return it != r.fileOverrides.end() ? it->second : DefaultStoreFile(root);
}

bool Writable(HKEY root);

// Builds the tree from a flat list, creating missing keys on the way. Every entry becomes a
// zero-terminated REG_SZ value.
void FillFromProvider(Node& root, const std::vector<TRegistryTextValue>& values) {
    for (const auto& v : values) {
        Node* node = &root;
        for (auto& name : SplitPath(v.key.c_str())) {
            auto& child = node->keys[name];
            if (!child) child = std::make_unique<Node>();
            node = child.get();
        }
        RegValue value{v.name, REG_SZ, {}};
        for (Char c : v.data) {
            value.data.push_back(static_cast<Byte>(c & 0xFF));
            value.data.push_back(static_cast<Byte>(c >> 8));
        }
        value.data.push_back(0);
        value.data.push_back(0);
        // When the list names a value twice, the later entry replaces the earlier one.
        if (RegValue* old = node->FindValue(v.name)) *old = std::move(value);
        else node->values.push_back(std::move(value));
    }
}

Hive& LoadHive(HKEY root) {
    Hive& hive = Reg().hives[root];
    if (hive.loaded) return hive;
    // Marked before the work starts, so a provider that reads this same root gets the still empty
    // tree instead of loading it again without end.
    hive.loaded = true;
    hive.root = std::make_unique<Node>();
    hive.error.clear();
    String file = StoreFileLocked(root);
    if (file.empty()) {
        // A provider is asked only when the root has no store file and cannot be written to.
        if (auto it = Reg().providers.find(root); it != Reg().providers.end() && !Writable(root))
            FillFromProvider(*hive.root, it->second());
        return hive;
    }
    std::ifstream in(PathTextToBytes(file), std::ios::binary);
    if (!in) return hive;  // no store yet: an empty one
    std::ostringstream content;
    content << in.rdbuf();
    try {
        // The assignment happens only when parsing succeeds; after an error the empty tree made
        // above stays in place.
        hive.root = ParseStore(content.str());
    } catch (const ParseError& e) {
        hive.error = u"Registry store \"" + file + u"\" is corrupt (" + Utf8ToString(e.reason) +
                     u"); it is left unchanged";
    }
    return hive;
}

// Only the current user's root accepts changes. For the others Change returns ERROR_ACCESS_DENIED
// before it touches anything.
bool Writable(HKEY root) { return root == HKEY_CURRENT_USER; }

// A key of HKEY_CLASSES_ROOT is the current user's "Software\Classes" key of that name when
// there is one, else the machine's, else the provider's view.
void RedirectClassesRoot(Handle& h) {
    // The bare root stays as it is, since there is no key name to look for in the stores.
    if (h.root != HKEY_CLASSES_ROOT || h.path.empty()) return;
    for (HKEY store : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        Hive& hive = LoadHive(store);
        // A corrupt store is passed over here, so the next source can still answer.
        if (!hive.error.empty()) continue;
        Path path{u"Software", u"Classes"};
        path.insert(path.end(), h.path.begin(), h.path.end());
        // A request for ".txt" looks for Software\Classes\.txt in each store. When neither has it,
        // the handle stays on HKEY_CLASSES_ROOT and reads that root's own tree.
        if (Walk(hive.root.get(), path)) {
            h.root = store;
            h.path = std::move(path);
            return;
        }
    }
}

// Resolves a key handle and optional sub-key to its root and full path.
LONG Resolve(HKEY key, const Char* subKey, Handle& out) {
    auto& r = Reg();
    if (IsRoot(key)) {
        // Root keys need no opening and carry full rights; whether their store can be changed is
        // decided later, in Change.
        out = Handle{key, {}, KEY_ALL_ACCESS};
    } else {
        auto it = r.handles.find(key);
        if (it == r.handles.end()) return ERROR_INVALID_HANDLE;
        out = it->second;
    }
    for (auto& name : SplitPath(subKey)) out.path.push_back(std::move(name));
    // Only a path given from a root is redirected. An opened handle stays with the store it was
    // resolved to, and its sub-keys are looked up there.
    if (IsRoot(key)) RedirectClassesRoot(out);
    return ERROR_SUCCESS;
}

// Finds the node of a handle; ERROR_KEY_DELETED when someone removed it meanwhile.
LONG Lookup(HKEY key, const Char* subKey, Handle& h, Node*& node) {
    LONG r = Resolve(key, subKey, h);
    if (r != ERROR_SUCCESS) return r;
    Hive& hive = LoadHive(h.root);
    if (!hive.error.empty()) return ERROR_BADDB;
    node = Walk(hive.root.get(), h.path);
    // With a sub-key, the name asked for is missing. Without one, the handle's own key has gone
    // since it was opened.
    if (!node) return (subKey && *subKey) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

// Applies a change to a copy of the tree and keeps it only once the file holds it, so memory
// and file never disagree.
template <typename F>
LONG Change(HKEY root, F apply) {
    Hive& hive = LoadHive(root);
    if (!hive.error.empty()) return ERROR_BADDB;
    if (!Writable(root)) return ERROR_ACCESS_DENIED;
    // The whole tree is copied and the whole file rewritten for each change, so the cost grows
    // with the size of the store and not with that of the change.
    auto copy = hive.root->Clone();
    LONG r = apply(copy.get());
    // A callback that fails leaves both memory and file untouched, because only the copy was
    // altered.
    if (r != ERROR_SUCCESS) return r;
    // The first line is the header that ParseStore insists on; the comment after it is skipped on
    // reading.
    std::string content = "QVREG 1\n# Quilvaro settings store; written by the program, edit with care.\n";
    WriteNode(content, *copy, u"");
    if (!WriteAtomically(PathTextToBytes(StoreFileLocked(root)), content)) return ERROR_CANTWRITE;
    // From here on, nodes found before the change are destroyed, so callers must not use them
    // after Change returns.
    hive.root = std::move(copy);
    return ERROR_SUCCESS;
}

// Stores a copy of the handle, so the access rights must be set before this is called.
HKEY NewHandle(const Handle& h) {
    auto& r = Reg();
    HKEY key = r.nextHandle++;
    r.handles.emplace(key, h);
    return key;
}

// On entry the count is the room in the buffer with the terminator; on success it is the length
// without it. "Icono" needs room for 6: given 5 or a null buffer it reports 6 with
// ERROR_MORE_DATA, and given 6 it copies the name and reports 5.
LONG CopyName(const String& name, Char* buffer, DWORD* chars) {
    if (!chars) return ERROR_INVALID_PARAMETER;
    if (!buffer || *chars <= name.size()) {
        *chars = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *chars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// With null data and a size pointer this only reports the size, and succeeds. A buffer that is too
// small gets nothing copied, but the needed size is still returned.
LONG CopyData(const RegValue& v, DWORD* type, Byte* data, DWORD* size) {
    if (type) *type = v.type;
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(v.data.size());
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data) std::copy(v.data.begin(), v.data.end(), data);
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace

// --- the platform functions -------------------------------------------------------------------

LONG RegOpenKeyEx(HKEY hKey, const Char* lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, HKEY* phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(Reg().mutex);
    Handle h;
    Node* node;
    LONG r = Lookup(hKey, lpSubKey, h, node);
    if (r != ERROR_SUCCESS) return r;
    // The requested rights are recorded without a check against the root, so opening for writing
    // can succeed where a later change is refused.
    h.access = samDesired;
    *phkResult = NewHandle(h);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, const Char* lpSubKey, DWORD /*Reserved*/, Char* /*lpClass*/, DWORD /*dwOptions*/,
                    REGSAM samDesired, void* /*lpSecurityAttributes*/, HKEY* phkResult, DWORD* lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(Reg().mutex);
    Handle h;
    LONG r = Resolve(hKey, lpSubKey, h);
    if (r != ERROR_SUCCESS) return r;
    Hive& hive = LoadHive(h.root);
    if (!hive.error.empty()) return ERROR_BADDB;
    // An existing key is opened without writing the file, so this path also works for roots that
    // cannot be changed.
    if (Walk(hive.root.get(), h.path)) {
        if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
    } else {
        Handle parent;
        // Fetches the rights of the key the caller started from. The result is not tested because
        // the same handle was resolved just above, under the same lock.
        Resolve(hKey, nullptr, parent);
        if (!IsRoot(hKey) && !(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // All missing keys along the path are created in one change, so the file is written once
        // and either all of them appear or none does.
        r = Change(h.root, [&](Node* root) {
            Node* node = root;
            for (const auto& name : h.path) {
                auto& child = node->keys[name];
                if (!child) child = std::make_unique<Node>();
                node = child.get();
            }
            return ERROR_SUCCESS;
        });
        if (r != ERROR_SUCCESS) return r;
        if (lpdwDisposition) *lpdwDisposition = REG_CREATED_NEW_KEY;
    }
    h.access = samDesired;
    *phkResult = NewHandle(h);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    // Roots are never in the handle table, so closing one is accepted and does nothing.
    if (IsRoot(hKey)) return ERROR_SUCCESS;
    std::lock_guard lock(Reg().mutex);
    return Reg().handles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY hKey) {
    std::lock_guard lock(Reg().mutex);
    Handle h;
    return Resolve(hKey, nullptr, h);  // every change is already on disk
}

LONG RegQueryValueEx(HKEY hKey, const Char* lpValueName, DWORD* /*lpReserved*/, DWORD* lpType, Byte* lpData,
                     DWORD* lpcbData) {
    std::lock_guard lock(Reg().mutex);
    Handle h;
    Node* node;
    LONG r = Lookup(hKey, nullptr, h, node);
    if (r != ERROR_SUCCESS) return r;
    // A null name and an empty name both mean the default value of the key.
    RegValue* v = node->FindValue(lpValueName ? String(lpValueName) : String());
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, lpType, lpData, lpcbData);
}

LONG RegSetValueEx(HKEY hKey, const Char* lpValueName, DWORD /*Reserved*/, DWORD dwType, const Byte* lpData,
                   DWORD cbData) {
    // A null buffer is allowed only with a size of zero, which stores an empty value.
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(Reg().mutex);
    Handle h;
    Node* node;
    LONG r = Lookup(hKey, nullptr, h, node);
    if (r != ERROR_SUCCESS) return r;
    if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    String name = lpValueName ? String(lpValueName) : String();
    std::vector<Byte> data(lpData, lpData + cbData);
    return Change(h.root, [&](Node* root) {
        // Walks the copy, because the node found by Lookup belongs to the tree about to be
        // replaced. The key must be there: it was found under this same lock and the copy has the
        // same keys.
        Node* target = Walk(root, h.path);
        if (RegValue* v = target->FindValue(name)) {
            // An existing value keeps its place and the spelling of its name; only type and data
            // are replaced.
            v->type = dwType;
            v->data = std::move(data);
        } else {
            target->values.push_back(RegValue{name, dwType, std::move(data)});
        }
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY hKey, const Char* lpValueName) {
    std::lock_guard lock(Reg().mutex);
    Handle h;
    Node* node;
    LONG r = Lookup(hKey, nullptr, h, node);
    if (r != ERROR_SUCCESS) return r;
    String name = lpValueName ? String(lpValueName) : String();
    // Checked before any change, so deleting a missing value rewrites no file. It also guarantees
    // that the search below finds an element, since erasing at the end iterator would be
    // undefined.
    if (!node->FindValue(name)) return ERROR_FILE_NOT_FOUND;
    if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return Change(h.root, [&](Node* root) {
        auto& values = Walk(root, h.path)->values;
        values.erase(std::find_if(values.begin(), values.end(), [&](const RegValue& v) { return SameName(v.name, name); }));
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKey(HKEY hKey, const Char* lpSubKey) {
    std::lock_guard lock(Reg().mutex);
    Handle h;
    Node* node;
    LONG r = Lookup(hKey, lpSubKey, h, node);
    if (r != ERROR_SUCCESS) return r;
    if (h.path.empty()) return ERROR_ACCESS_DENIED;  // a root key cannot go
    // Sub-keys must go first, which TRegistry::DeleteKey takes care of. Values do not stand in the
    // way.
    if (!node->keys.empty()) return ERROR_ACCESS_DENIED;
    return Change(h.root, [&](Node* root) {
        Path parentPath(h.path.begin(), h.path.end() - 1);
        // The path has at least one name here, so taking the last one off is valid. Handles still
        // open on the key stay in the table and get ERROR_KEY_DELETED when used.
        Walk(root, parentPath)->keys.erase(h.path.back());
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, Char* lpName, DWORD* lpcchName, DWORD* /*lpReserved*/, Char* lpClass,
                  DWORD* lpcchClass, void* /*lpftLastWriteTime*/) {
    std::lock_guard lock(Reg().mutex);
    Handle h;
    Node* node;
    LONG r = Lookup(hKey, nullptr, h, node);
    if (r != ERROR_SUCCESS) return r;
    if (dwIndex >= node->keys.size()) return ERROR_NO_MORE_ITEMS;
    // The index counts keys in sorted order, so adding or deleting a key shifts the ones after it.
    // Callers that delete should collect the names first.
    auto it = std::next(node->keys.begin(), static_cast<std::ptrdiff_t>(dwIndex));
    // Key classes are not stored, so an empty one is reported.
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    return CopyName(it->first, lpName, lpcchName);
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, Char* lpValueName, DWORD* lpcchValueName, DWORD* /*lpReserved*/,
                  DWORD* lpType, Byte* lpData, DWORD* lpcbData) {
    std::lock_guard lock(Reg().mutex);
    Handle h;
    Node* node;
    LONG r = Lookup(hKey, nullptr, h, node);
    if (r != ERROR_SUCCESS) return r;
    if (dwIndex >= node->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& v = node->values[dwIndex];
    // The name comes first: when its buffer is too small, neither type nor data is filled in.
    r = CopyName(v.name, lpValueName, lpcchValueName);
    if (r != ERROR_SUCCESS) return r;
    return CopyData(v, lpType, lpData, lpcbData);
}

LONG RegQueryInfoKey(HKEY hKey, DWORD* lpcSubKeys, DWORD* lpcbMaxSubKeyLen, DWORD* lpcValues,
                     DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen) {
    std::lock_guard lock(Reg().mutex);
    Handle h;
    Node* node;
    LONG r = Lookup(hKey, nullptr, h, node);
    if (r != ERROR_SUCCESS) return r;
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (const auto& [name, child] : node->keys) maxKey = std::max<DWORD>(maxKey, static_cast<DWORD>(name.size()));
    for (const auto& v : node->values) {
        // Name lengths are counted in characters without the terminator, data sizes in bytes. A
        // caller must add one when it makes room for a name.
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(node->keys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxKey;
    if (lpcValues) *lpcValues = static_cast<DWORD>(node->values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    return ERROR_SUCCESS;
}

String RegistryStoreFile(HKEY rootKey) {
    std::lock_guard lock(Reg().mutex);
    return StoreFileLocked(rootKey);
}

void SetRegistryStoreFile(HKEY rootKey, const String& fileName) {
    std::lock_guard lock(Reg().mutex);
    // An empty name brings back the default file.
    if (fileName.empty()) Reg().fileOverrides.erase(rootKey);
    else Reg().fileOverrides[rootKey] = fileName;
    // Dropping the tree makes the next access load the new file. Open handles then look up their
    // paths there.
    Reg().hives.erase(rootKey);
}

void SetRegistryStoreProvider(HKEY rootKey, TRegistryStoreProvider provider) {
    std::lock_guard lock(Reg().mutex);
    // An empty provider removes the one set before. Either way the cached tree is dropped below,
    // so the next access reflects the change.
    if (provider) Reg().providers[rootKey] = std::move(provider);
    else Reg().providers.erase(rootKey);
    Reg().hives.erase(rootKey);
}

void RegistryReload() {
    std::lock_guard lock(Reg().mutex);
    // Nothing unsaved is lost, since a change reaches the file before it reaches memory. Recorded
    // errors go as well, so a repaired file is read again.
    Reg().hives.clear();
}

String RegistryStoreError(HKEY rootKey) {
    std::lock_guard lock(Reg().mutex);
    // Loads the store when needed, so a corrupt file is reported even before a key is opened.
    // Empty means no error.
    return LoadHive(rootKey).error;
}

// --- TRegistry ----------------------------------------------------------------------------------

namespace {

[[noreturn]] void ReadError(const String& name) { throw ERegistryException(u"Invalid data type for '" + name + u"'"); }

// Types without a counterpart become rdUnknown, which the binary readers still accept.
TRegDataType DataTypeOf(DWORD type) {
    switch (type) {
        case REG_SZ: return rdString;
        case REG_EXPAND_SZ: return rdExpandString;
        case REG_DWORD: return rdInteger;
        case REG_BINARY: return rdBinary;
        default: return rdUnknown;
    }
}

// "A" becomes 41 00 00 00, and an empty text is just the two zero bytes.
std::vector<Byte> TextBytes(const String& text) {
    std::vector<Byte> out;
    out.reserve(text.size() * 2 + 2);
    for (Char c : text) {
        out.push_back(static_cast<Byte>(c & 0xFF));
        out.push_back(static_cast<Byte>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Takes off one leading backslash, the mark of a path that starts at the root key. Callers test
// for that mark themselves, because it is lost here.
String RelativePart(const String& key) { return (!key.empty() && key[0] == u'\\') ? key.substr(1) : key; }

}  // namespace

TRegistry::~TRegistry() { CloseKey(); }

// Turns only a corrupt store into an exception, with the message recorded when it was loaded.
// Other failures are left for the caller to judge.
void TRegistry::CheckStore(LONG Result) const {
    if (Result == ERROR_BADDB) throw ERegistryException(RegistryStoreError(rootKey_));
}

void TRegistry::SetRootKey(HKEY Value) {
    if (rootKey_ == Value) return;
    // The open key belongs to the old root, so it cannot stay current. Setting the same root again
    // returns earlier and keeps it open.
    CloseKey();
    rootKey_ = Value;
}

// Without an open key, relative names also start at the root key.
HKEY TRegistry::GetBaseKey(bool Relative) const { return (currentKey_ == 0 || !Relative) ? rootKey_ : currentKey_; }

// Takes over the handle, which CloseKey later closes.
void TRegistry::ChangeKey(HKEY Value, const String& Path) {
    CloseKey();
    currentKey_ = Value;
    currentPath_ = Path;
}

bool TRegistry::OpenKey(const String& Key, bool CanCreate) {
    bool relative = Key.empty() || Key[0] != u'\\';
    String sub = RelativePart(Key);
    HKEY result = 0;
    LONG r;
    // An empty path names the base key itself, so there is nothing to create and it is simply
    // opened.
    if (CanCreate && !sub.empty()) {
        r = RegCreateKeyEx(GetBaseKey(relative), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_, nullptr,
                           &result, nullptr);
    } else {
        r = RegOpenKeyEx(GetBaseKey(relative), sub.c_str(), 0, access_, &result);
    }
    CheckStore(r);
    // A failed open leaves the previous key and path current.
    if (r != ERROR_SUCCESS) return false;
    // With "Software\A" open, the relative key "B" gives "Software\A\B". An absolute key replaces
    // the path.
    if (relative && !currentPath_.empty()) sub = sub.empty() ? currentPath_ : currentPath_ + u"\\" + sub;
    // Comes after the open, because a relative key is opened through the old handle that this call
    // closes.
    ChangeKey(result, sub);
    return true;
}

bool TRegistry::OpenKeyReadOnly(const String& Key) {
    REGSAM saved = access_;
    access_ = KEY_READ;
    auto restore = Finally([&] {
        // The earlier rights return only when no key is open afterwards. While one is, KEY_READ
        // stays in force for later opens as well.
        if (currentKey_ == 0) access_ = saved;
    });
    return OpenKey(Key, false);
}

// May be called repeatedly: the handle is zeroed, so it is closed only once.
void TRegistry::CloseKey() {
    if (currentKey_ != 0) RegCloseKey(currentKey_);
    currentKey_ = 0;
    currentPath_.clear();
}

bool TRegistry::CreateKey(const String& Key) {
    bool relative = Key.empty() || Key[0] != u'\\';
    String sub = RelativePart(Key);
    HKEY result = 0;
    // An existing key counts as success too. The handle serves only to create the key and is
    // closed below, so the current key does not change.
    LONG r = RegCreateKeyEx(GetBaseKey(relative), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &result, nullptr);
    CheckStore(r);
    if (r != ERROR_SUCCESS) throw ERegistryException(u"Failed to create key " + Key);
    RegCloseKey(result);
    return true;
}

bool TRegistry::DeleteKey(const String& Key) {
    bool relative = Key.empty() || Key[0] != u'\\';
    String sub = RelativePart(Key);
    HKEY base = GetBaseKey(relative);
    HKEY key = 0;
    LONG r = RegOpenKeyEx(base, sub.c_str(), 0, KEY_ALL_ACCESS, &key);
    CheckStore(r);
    if (r != ERROR_SUCCESS) return false;
    {
        // Closes the handle at the end of this block, before the key itself is deleted.
        auto close = Finally([&] { RegCloseKey(key); });
        // Children first: the platform only deletes keys without sub-keys.
        std::vector<String> children;
        Char name[1024];
        for (DWORD i = 0;; ++i) {
            // The length is both room and result, so it must be set again on each turn.
            DWORD len = 1024;
            if (RegEnumKeyEx(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            // All names are gathered before anything is deleted, since a deletion would shift the
            // indexes still to come.
            children.emplace_back(name, len);
        }
        for (const auto& child : children) {
            // DeleteKey resolves a relative name against the current key, so this key stands in
            // for it while the child and its subtree are removed. The previous key returns even
            // when an exception passes through.
            HKEY saved = SwapCurrentKey(key);
            auto back = Finally([&] { SwapCurrentKey(saved); });
            DeleteKey(child);
        }
    }
    // The children's results need no check: if one remains, the platform refuses this delete and
    // the method returns false.
    return RegDeleteKey(base, sub.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::KeyExists(const String& Key) {
    bool relative = Key.empty() || Key[0] != u'\\';
    HKEY key = 0;
    // Opens and closes the key with read access, leaving the current key alone.
    LONG r = RegOpenKeyEx(GetBaseKey(relative), RelativePart(Key).c_str(), 0, KEY_READ, &key);
    CheckStore(r);
    if (r != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool TRegistry::HasSubKeys() {
    DWORD count = 0;
    LONG r = RegQueryInfoKey(GetBaseKey(true), &count, nullptr, nullptr, nullptr, nullptr);
    CheckStore(r);
    return r == ERROR_SUCCESS && count > 0;
}

void TRegistry::GetKeyNames(TStrings* Strings) {
    Strings->Clear();
    Char name[1024];
    for (DWORD i = 0;; ++i) {
        DWORD len = 1024;
        LONG r = RegEnumKeyEx(GetBaseKey(true), i, name, &len, nullptr, nullptr, nullptr, nullptr);
        CheckStore(r);
        if (r != ERROR_SUCCESS) break;
        Strings->Add(String(name, len));
    }
}

void TRegistry::GetValueNames(TStrings* Strings) {
    Strings->Clear();
    for (DWORD i = 0;; ++i) {
        DWORD len = 0;
        // With no buffer the call answers ERROR_MORE_DATA and the room needed, even for an empty
        // name, so any other result means the list has ended.
        LONG r = RegEnumValue(GetBaseKey(true), i, nullptr, &len, nullptr, nullptr, nullptr, nullptr);
        CheckStore(r);
        if (r != ERROR_MORE_DATA) break;
        String name(len, u'\0');
        r = RegEnumValue(GetBaseKey(true), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS) break;
        // Drops the terminator: "Icono" is first given 6 characters, and len is 5 after the copy.
        name.resize(len);
        Strings->Add(name);
    }
}

bool TRegistry::GetDataInfo(const String& ValueName, TRegDataInfo& Value) {
    DWORD type = 0, size = 0;
    // Without a data buffer only type and size are fetched.
    LONG r = RegQueryValueEx(GetBaseKey(true), ValueName.c_str(), nullptr, &type, nullptr, &size);
    CheckStore(r);
    // Reset before the result is tested, so a caller sees no stale contents after a miss.
    Value = TRegDataInfo{};
    if (r != ERROR_SUCCESS) return false;
    Value.RegData = DataTypeOf(type);
    Value.DataSize = static_cast<Integer>(size);
    return true;
}

TRegDataType TRegistry::GetDataType(const String& ValueName) {
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

Integer TRegistry::GetDataSize(const String& ValueName) {
    TRegDataInfo info;
    // -1 tells a missing value from an empty one, whose size is 0.
    return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

bool TRegistry::ValueExists(const String& Name) {
    TRegDataInfo info;
    return GetDataInfo(Name, info);
}

bool TRegistry::DeleteValue(const String& Name) {
    LONG r = RegDeleteValue(GetBaseKey(true), Name.c_str());
    CheckStore(r);
    return r == ERROR_SUCCESS;
}

void TRegistry::RenameValue(const String& OldName, const String& NewName) {
    // Does nothing when the old name is missing or the new one is taken. As names ignore case, a
    // rename that only changes the case counts as taken.
    if (!ValueExists(OldName) || ValueExists(NewName)) return;
    DWORD type = 0, size = 0;
    RegQueryValueEx(GetBaseKey(true), OldName.c_str(), nullptr, &type, nullptr, &size);
    std::vector<Byte> data(size);
    if (RegQueryValueEx(GetBaseKey(true), OldName.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return;
    // The new value is written before the old one is deleted. If writing fails it throws, and the
    // old value is still there.
    PutData(NewName, data.data(), size, type);
    DeleteValue(OldName);
}

// Every write of TRegistry ends here, so a key opened without the right to set values raises an
// exception instead of failing silently.
void TRegistry::PutData(const String& Name, const void* Buffer, DWORD Size, DWORD Type) {
    LONG r = RegSetValueEx(GetBaseKey(true), Name.c_str(), 0, Type, static_cast<const Byte*>(Buffer), Size);
    CheckStore(r);
    if (r != ERROR_SUCCESS) throw ERegistryException(u"Failed to set data for '" + Name + u"'");
}

Integer TRegistry::GetData(const String& Name, void* Buffer, Integer BufSize, TRegDataType& DataType) {
    DWORD type = 0;
    // A negative size counts as zero. A buffer smaller than the data makes the call fail, and the
    // exception below follows.
    DWORD size = static_cast<DWORD>(std::max(BufSize, 0));
    LONG r = RegQueryValueEx(GetBaseKey(true), Name.c_str(), nullptr, &type, static_cast<Byte*>(Buffer), &size);
    CheckStore(r);
    if (r != ERROR_SUCCESS) throw ERegistryException(u"Failed to get data for '" + Name + u"'");
    DataType = DataTypeOf(type);
    return static_cast<Integer>(size);
}

String TRegistry::ReadString(const String& Name) {
    Integer len = GetDataSize(Name);
    // A missing value and one with no bytes both read as an empty text, whatever the type.
    if (len <= 0) return {};
    std::vector<Byte> buffer(static_cast<std::size_t>(len));
    TRegDataType type;
    len = GetData(Name, buffer.data(), len, type);
    if (type != rdString && type != rdExpandString) ReadError(Name);
    String out;
    // Takes two bytes at a time and ignores an odd one at the end. The text stops at the first
    // zero, and data without a terminator is read to its end.
    for (Integer i = 0; i + 1 < len; i += 2) {
        Char c = static_cast<Char>(buffer[i] | (buffer[i + 1] << 8));
        if (c == 0) break;
        out.push_back(c);
    }
    return out;
}

void TRegistry::WriteString(const String& Name, const String& Value) {
    auto bytes = TextBytes(Value);
    PutData(Name, bytes.data(), static_cast<DWORD>(bytes.size()), REG_SZ);
}

void TRegistry::WriteExpandString(const String& Name, const String& Value) {
    auto bytes = TextBytes(Value);
    PutData(Name, bytes.data(), static_cast<DWORD>(bytes.size()), REG_EXPAND_SZ);
}

Integer TRegistry::ReadInteger(const String& Name) {
    TRegDataInfo info;
    // Only a value that exists is checked here. A missing one passes on to GetData, which raises
    // its own error.
    if (GetDataInfo(Name, info) && (info.RegData != rdInteger || info.DataSize != 4)) ReadError(Name);
    Byte buffer[4] = {};
    TRegDataType type;
    GetData(Name, buffer, 4, type);
    // Four FF bytes give -1, undoing the conversion in WriteInteger.
    return static_cast<Integer>(buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (Cardinal(buffer[3]) << 24));
}

void TRegistry::WriteInteger(const String& Name, Integer Value) {
    // Shifting the unsigned form gives the same bytes for negative numbers on every platform: -1
    // is stored as four FF bytes.
    Cardinal v = static_cast<Cardinal>(Value);
    Byte buffer[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
    PutData(Name, buffer, 4, REG_DWORD);
}

// Any number other than 0 is true. A missing value raises, as in ReadInteger.
bool TRegistry::ReadBool(const String& Name) { return ReadInteger(Name) != 0; }
void TRegistry::WriteBool(const String& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

Integer TRegistry::ReadBinaryData(const String& Name, void* Buffer, Integer BufSize) {
    TRegDataInfo info;
    if (!GetDataInfo(Name, info)) return 0;
    // Unknown types are accepted as plain bytes, while text and numbers are refused. Data larger
    // than the buffer raises too, so it is never cut short.
    if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > BufSize) ReadError(Name);
    TRegDataType type;
    return GetData(Name, Buffer, info.DataSize, type);
}

TBytes TRegistry::ReadBinary(const String& Name) {
    TRegDataInfo info;
    if (!GetDataInfo(Name, info)) return {};
    TBytes out(static_cast<std::size_t>(info.DataSize));
    // Sized to the count actually read, as the data is fetched by a second call.
    out.resize(static_cast<std::size_t>(ReadBinaryData(Name, out.data(), info.DataSize)));
    return out;
}

void TRegistry::WriteBinaryData(const String& Name, const void* Buffer, Integer BufSize) {
    // A negative size would turn into a huge one in the cast below.
    if (BufSize < 0) throw ERegistryException(u"Failed to set data for '" + Name + u"'");
    PutData(Name, Buffer, static_cast<DWORD>(BufSize), REG_BINARY);
}

// --- TRegIniFile ----------------------------------------------------------------------------------

TRegIniFile::TRegIniFile(const String& FileName, REGSAM AAccess) : TRegistry(AAccess), fileName_(FileName) {
    // The file name is really a key path. It is created when missing, and the sections are its
    // sub-keys.
    OpenKey(FileName, true);
}

template <typename F>
bool TRegIniFile::WithSection(const String& Section, bool Create, F Body) {
    // An empty section means the current key itself, so no key is opened and Body always runs.
    if (Section.empty()) {
        Body();
        return true;
    }
    HKEY base = GetBaseKey(true);
    HKEY key = 0;
    LONG r = Create ? RegCreateKeyEx(base, Section.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access(), nullptr,
                                     &key, nullptr)
                    : RegOpenKeyEx(base, Section.c_str(), 0, Access(), &key);
    CheckStore(r);
    if (r != ERROR_SUCCESS) {
        if (Create) throw ERegistryException(u"Failed to create key " + Section);
        // For a read, a missing section is no error: Body does not run, and callers keep the
        // default they started with.
        return false;
    }
    // The section's key stands in as the current key while Body runs.
    HKEY saved = SwapCurrentKey(key);
    // Puts the earlier key back and closes the section's key, even when Body throws.
    auto restore = Finally([&] { RegCloseKey(SwapCurrentKey(saved)); });
    Body();
    return true;
}

String TRegIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
    String result = Default;
    WithSection(Section, false, [&] {
        // Only a missing value gives the default. One that is present but is not text raises an
        // exception.
        if (ValueExists(Ident)) result = TRegistry::ReadString(Ident);
    });
    return result;
}

void TRegIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    WithSection(Section, true, [&] { TRegistry::WriteString(Ident, Value); });
}

Integer TRegIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
    Integer result = Default;
    WithSection(Section, false, [&] {
        if (!ValueExists(Ident)) return;
        // Text is the usual form here, and text that is no number gives the default. Other types
        // go to the strict reader, which takes only a four-byte REG_DWORD and raises for the rest.
        if (GetDataType(Ident) == rdString) result = StrToIntDef(TRegistry::ReadString(Ident), Default);
        else result = TRegistry::ReadInteger(Ident);
    });
    return result;
}

// Integers and Booleans are kept as text, as this kind of store always did.
void TRegIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TRegIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
    // The default travels as 1 or 0, so it comes back unchanged when the value is missing or its
    // text is no number.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
    WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TRegIniFile::ReadSection(const String& Section, TStrings* Strings) {
    WhileUpdating(Strings, [&] {
        // Cleared here too, because GetValueNames does not run when the section is missing and the
        // old lines would remain.
        Strings->Clear();
        WithSection(Section, false, [&] { GetValueNames(Strings); });
    });
}

void TRegIniFile::ReadSections(TStrings* Strings) {
    WhileUpdating(Strings, [&] {
        GetKeyNames(Strings);
    });
}

void TRegIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
    WhileUpdating(Strings, [&] {
        Strings->Clear();
        WithSection(Section, false, [&] {
            // The names go to a list of their own, since each must be joined with its data before
            // it enters the caller's list.
            TStringList names;
            GetValueNames(&names);
            for (Integer i = 0; i < names.Count(); ++i) {
                String name = names.Get(i);
                String text;
                switch (GetDataType(name)) {
                    case rdString:
                    case rdExpandString: text = TRegistry::ReadString(name); break;
                    case rdInteger: text = IntToStr(TRegistry::ReadInteger(name)); break;
                    default:
                        // Binary and other data: two hexadecimal digits and a space per byte.
                        for (Byte b : ReadBinary(name)) text += IntToHex(Integer(b), 2) + u" ";
                        break;
                }
                // Each line pairs name and data with the caller's own separator, for example
                // Servidor=ora1 when that is "=".
                Strings->Add(name + Strings->NameValueSeparator() + text);
            }
        });
    });
}

// Removes the section with everything below it. The result is dropped, so a missing section passes
// silently.
void TRegIniFile::EraseSection(const String& Section) { TRegistry::DeleteKey(Section); }

void TRegIniFile::DeleteKey(const String& Section, const String& Ident) {
    // The section is not created just to delete from it, and a missing value is ignored.
    WithSection(Section, false, [&] { DeleteValue(Ident); });
}

// ---------------------------------------------------------------------------------------------
// TRegistryIniFile

TRegistryIniFile::TRegistryIniFile(const String& FileName, REGSAM AAccess)
    : TCustomIniFile(FileName), regIniFile_(FileName, AAccess) {}

String TRegistryIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
    return regIniFile_.ReadString(Section, Ident, Default);
}

void TRegistryIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    regIniFile_.WriteString(Section, Ident, Value);
}

// Unlike TRegIniFile, this accepts only a value stored as REG_DWORD: the text "5" gives the
// default.
Integer TRegistryIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
    Integer result = Default;
    regIniFile_.WithSection(Section, false, [&] {
        if (regIniFile_.ValueExists(Ident) && regIniFile_.GetDataType(Ident) == rdInteger)
            result = regIniFile_.TRegistry::ReadInteger(Ident);
    });
    return result;
}

// Stores a real REG_DWORD rather than text. TRegIniFile can read it as well, since its reader
// falls back to the numeric form.
void TRegistryIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
    regIniFile_.WithSection(Section, true, [&] { regIniFile_.TRegistry::WriteInteger(Ident, Value); });
}

bool TRegistryIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegistryIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
    WriteInteger(Section, Ident, Value ? 1 : 0);
}

Double TRegistryIniFile::ReadDouble(const String& Section, const String& Ident, Double Default) {
    // The value is the memory image of a Double. A missing value, another type or a different size
    // gives the default instead of an exception.
    Double result = Default;
    regIniFile_.WithSection(Section, false, [&] {
        if (regIniFile_.ValueExists(Ident) && regIniFile_.GetDataType(Ident) == rdBinary &&
            regIniFile_.GetDataSize(Ident) == static_cast<Integer>(sizeof(Double)))
            regIniFile_.ReadBinaryData(Ident, &result, sizeof result);
    });
    return result;
}

void TRegistryIniFile::WriteDouble(const String& Section, const String& Ident, Double Value) {
    // Written as raw bytes in the machine's own order, so no digits are lost to text.
    regIniFile_.WithSection(Section, true, [&] { regIniFile_.WriteBinaryData(Ident, &Value, sizeof Value); });
}

// The date, time and float methods all pass through ReadDouble and WriteDouble, so they share one
// stored form and a value written by one can be read by another.
TDateTime TRegistryIniFile::ReadDate(const String& Section, const String& Ident, TDateTime Default) {
    return ReadDouble(Section, Ident, Default);
}
void TRegistryIniFile::WriteDate(const String& Section, const String& Ident, TDateTime Value) {
    WriteDouble(Section, Ident, Value);
}
TDateTime TRegistryIniFile::ReadDateTime(const String& Section, const String& Ident, TDateTime Default) {
    return ReadDouble(Section, Ident, Default);
}
void TRegistryIniFile::WriteDateTime(const String& Section, const String& Ident, TDateTime Value) {
    WriteDouble(Section, Ident, Value);
}
Double TRegistryIniFile::ReadFloat(const String& Section, const String& Ident, Double Default) {
    return ReadDouble(Section, Ident, Default);
}
void TRegistryIniFile::WriteFloat(const String& Section, const String& Ident, Double Value) {
    WriteDouble(Section, Ident, Value);
}
TDateTime TRegistryIniFile::ReadTime(const String& Section, const String& Ident, TDateTime Default) {
    return ReadDouble(Section, Ident, Default);
}
void TRegistryIniFile::WriteTime(const String& Section, const String& Ident, TDateTime Value) {
    WriteDouble(Section, Ident, Value);
}

Integer TRegistryIniFile::ReadBinaryStream(const String& Section, const String& Ident, TStream* Value) {
    Integer count = 0;
    regIniFile_.WithSection(Section, false, [&] {
        // Each of these cases returns 0 and leaves the stream untouched, so 0 does not tell a
        // missing value from an empty one.
        if (!Value || !regIniFile_.ValueExists(Ident) || regIniFile_.GetDataType(Ident) != rdBinary) return;
        TBytes bytes(static_cast<std::size_t>(regIniFile_.GetDataSize(Ident)));
        count = bytes.empty() ? 0 : regIniFile_.ReadBinaryData(Ident, bytes.data(), static_cast<Integer>(bytes.size()));
        // Written at the stream's present position; the stream is neither cleared nor rewound
        // first.
        if (count > 0) Value->WriteBuffer(bytes.data(), count);
    });
    return count;
}

void TRegistryIniFile::WriteBinaryStream(const String& Section, const String& Ident, TStream* Value) {
    TBytes bytes;
    if (Value) {
        // The whole stream is stored, wherever its position was. Without a stream the value is
        // still written, with no bytes.
        Value->SetPosition(0);
        bytes.resize(static_cast<std::size_t>(Value->Size()));
        if (!bytes.empty()) Value->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    }
    // The stream is read in full before the section is opened, so an error in reading it neither
    // creates the section nor changes the value.
    regIniFile_.WithSection(Section, true,
                            [&] { regIniFile_.WriteBinaryData(Ident, bytes.data(), static_cast<Integer>(bytes.size())); });
}

// The listing and deleting methods do not depend on how values are typed, so they go straight to
// the inner object.
void TRegistryIniFile::ReadSection(const String& Section, TStrings* Strings) { regIniFile_.ReadSection(Section, Strings); }
void TRegistryIniFile::ReadSections(TStrings* Strings) { regIniFile_.ReadSections(Strings); }
void TRegistryIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
    regIniFile_.ReadSectionValues(Section, Strings);
}
void TRegistryIniFile::EraseSection(const String& Section) { regIniFile_.EraseSection(Section); }
void TRegistryIniFile::DeleteKey(const String& Section, const String& Ident) { regIniFile_.DeleteKey(Section, Ident); }
