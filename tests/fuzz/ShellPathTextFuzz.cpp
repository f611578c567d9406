// Folder texts and file masks that users type into the shell views: a path resolved against a
// root folder holding a few items (absolute, relative and anchor paths), and a mask tried on a
// few names. The first byte picks the filter; a NUL splits the mask from the path.
#include "tests/fuzz/FuzzSupport.h"

#include "controls/shell/cxShellControls.h"
#include "controls/shell/cxShellListView.h"
#include "platform/rtl/CodePage.h"

#include <filesystem>

namespace {

// The folder tree is made on the first call and reused, so every input resolves against the same
// items.
const std::string& ShellFuzzRoot() {
    static const std::string root = [] {
        const std::string folder = FuzzTempDir() + "/shell-root";
        std::filesystem::create_directories(folder + "/sub/deeper");
        std::filesystem::create_directories(folder + "/.hidden");
        // Gives the writes a valid pointer although they write zero bytes.
        const Byte none = 0;
        FuzzWriteFile(folder + "/sub/file.txt", &none, 0);
        FuzzWriteFile(folder + "/a b.txt", &none, 0);
        return folder;
    }();
    return root;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    // Process-wide setup, done once before any shell object is created.
    static const bool started = [] {
        LoadShellEntryPoints();
        BuildSpecialFolderTable();
        return true;
    }();
    (void)started;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // Without a NUL, find gives npos and min turns it into the full length: everything is mask and
    // the path stays empty. For "*.txt", NUL, "sub" the split is 5, and the path starts at 6 with
    // 9 - 5 - 1 = 3 bytes.
    const std::size_t split = std::min(rest.find('\0'), rest.size());
    const String mask = FuzzText(reinterpret_cast<const std::uint8_t*>(rest.data()), split);
    const String path = split < rest.size() ? FuzzText(reinterpret_cast<const std::uint8_t*>(rest.data()) + split + 1,
                                                       rest.size() - split - 1)
                                            : String();

    TcxShellOptions options(nullptr);
    options.SetFileMask(mask);
    for (const char16_t* name : {u"a.txt", u"", u"*", u"?x?", u"sub"}) options.IsFileNameValid(name);

    TcxShellListRoot root(nullptr, nullptr);
    root.SetCustomPath(Utf8ToString(ShellFuzzRoot()));
    root.SetBrowseFolder(bfCustomPath);
    // The low three bits are the filter, 0 to 7, and bit 8 separately asks that the path stay
    // under the root. A first byte of 11 gives filter 3 with that limit on.
    const Integer filter = data[0] & 7;
    PItemIDList found = ResolveShellPath(path, &root, filter, (data[0] & 8) != 0);
    // A null result is a valid answer, so only a found item is checked, and only when the limit
    // was asked for.
    if (found && (data[0] & 8))
        FuzzCheck(PidlIsParent(root.Pidl(), found), "a path resolved outside the root it had to stay under");
    // The caller owns the returned list, so it is released here after its last use.
    PidlFree(found);
    String text = path;
    const Integer kind = ClassifyShellPath(text, u"/", false);
    FuzzCheck(kind >= ShellPathAbsolute && kind <= ShellPathInvalid, "a path kind out of range");
}

std::vector<FuzzInput> FuzzSeeds() {
    // Lays a seed out as FuzzOne splits it: flags, mask, NUL, path.
    auto seed = [](Byte flags, std::string_view mask, std::string_view path) {
        FuzzInput s = {flags};
        s.insert(s.end(), mask.begin(), mask.end());
        s.push_back(0);
        s.insert(s.end(), path.begin(), path.end());
        return s;
    };
    return {seed(3, "*.txt;*.doc", "sub/file.txt"), seed(7, "a?;;b", ".hidden"),
            seed(11, "*a?c", "::{9C211B58-E6F1-456A-9F22-7B3B418A7BB1}/sub/deeper"),
            seed(2, "", "::{63BE9ADB-E4B5-4623-96AA-57440B4EF5A8}/x/y"), seed(1, "**", "/tmp/")};
}
