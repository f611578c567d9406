/*
 * Checks the shell's special folders and the item ID lists that name paths, against a throwaway
 * home directory. The fixture points HOME and the XDG variables at that directory before a test
 * and puts the old values back after it. Tests then get lists from folder numbers, from paths or
 * from raw bytes, and turn them back into paths to compare. A list is a run of items, each a
 * two-byte size that counts itself, a kind byte and perhaps a name, closed by two zero bytes.
 * Lists live in task allocator blocks, whose size bounds a walk, and the tests free them with
 * ILFree.
 */
#include "platform/shell/ShlObj.h"

#include "platform/rtl/CodePage.h"
#include "platform/win/Modules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// A temporary $HOME with XDG folders, restored afterwards.
class ShellFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string; home_ then takes the finished name.
        std::string templ = (std::filesystem::temp_directory_path() / "qv-shell-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        home_ = templ;
        // The old values are read before the first setenv, and nullopt keeps an unset variable
        // apart from one set to an empty string.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ + "/cfg").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", "/opt/share/:/usr/share/", 1);
        std::filesystem::create_directories(home_ + "/cfg");
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a test looks up a folder.
        std::ofstream(home_ + "/cfg/user-dirs.dirs") << "# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
                                                       "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n";
    }
    // A variable that was unset is removed again rather than left empty, so later tests in the
    // process see the environment they started with.
    void TearDown() override {
        for (auto& [name, value] : saved_)
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        std::filesystem::remove_all(home_);
    }
    // A list in a block of the task allocator, byte for byte.
    static LPITEMIDLIST Raw(const std::vector<Byte>& bytes) {
        // The block is exactly as long as the bytes, with no slack, so a case cut short really
        // ends at the block's end. The caller frees it.
        auto* p = static_cast<Byte*>(CoTaskMemAlloc(bytes.size()));
        std::memcpy(p, bytes.data(), bytes.size());
        return reinterpret_cast<LPITEMIDLIST>(p);
    }
    static std::string PathOf(LPCITEMIDLIST pidl) {
        char buffer[MAX_PATH];
        // Failure becomes "(none)", which cannot be mistaken for an absolute path because those
        // start with a slash.
        return SHGetPathFromIDListA(pidl, buffer) ? std::string(buffer) : std::string("(none)");
    }
    std::string home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ShellFolders, SpecialFoldersByCsidlAndUnknownOnesFail) {
    struct TCase {
        int csidl;
        std::string path;
    } cases[] = {
        {CSIDL_DESKTOP, home_ + "/Escritorio"},
        {CSIDL_PERSONAL, home_ + "/Documentos"},
        {CSIDL_DESKTOPDIRECTORY, home_ + "/Escritorio"},
        {CSIDL_DRIVES, "/"},
        {CSIDL_APPDATA, home_ + "/cfg"},
        {CSIDL_LOCAL_APPDATA, home_ + "/data"},
        {CSIDL_COMMON_APPDATA, "/opt/share"},
        {CSIDL_PROFILE, home_},
    };
    // Each folder is asked for twice, as a path and as a list, and both must agree. For
    // CSIDL_COMMON_APPDATA, "/opt/share/:/usr/share/" gives "/opt/share": the first entry, without
    // its trailing slash.
    for (auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        Char path[MAX_PATH];
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, FALSE));
        EXPECT_EQ(Utf8ToString(c.path), String(path));
        LPITEMIDLIST pidl = nullptr;
        ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, c.csidl, &pidl));
        EXPECT_EQ(c.path, PathOf(pidl));
        ILFree(pidl);
    }
    for (int unknown : {1, 2, 0x24, 0x26, 0x7FFF, -1}) {
        // The pointer starts as a non-null dummy, and the path below as "x", so the checks prove
        // that a failing call clears its output.
        LPITEMIDLIST pidl = reinterpret_cast<LPITEMIDLIST>(1);
        EXPECT_EQ(E_INVALIDARG, SHGetFolderLocation(nullptr, unknown, nullptr, 0, &pidl)) << unknown;
        EXPECT_EQ(nullptr, pidl);
        Char path[MAX_PATH] = {u'x'};
        EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, unknown, FALSE));
        EXPECT_EQ(0, path[0]);
    }
    // The desktop is the empty list; Home and "/" are its virtual entries.
    LPITEMIDLIST desktop = nullptr, home = nullptr;
    SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop);
    SHGetSpecialFolderLocation(nullptr, CSIDL_PROFILE, &home);
    EXPECT_EQ(0, ILItemCount(desktop));
    EXPECT_EQ(1, ILItemCount(home));
    // TRUE asks for the immediate parent: the desktop has no items and Home has one, so they are
    // one level apart.
    EXPECT_TRUE(ILIsParent(desktop, home, TRUE));
    ILFree(desktop);
    ILFree(home);
}

TEST_F(ShellFolders, PathsRoundTripThroughListsWithNamesThatAreNotUtf8) {
    std::string odd = home_ + "/caf\xE9/informe";  // Latin-1 byte, not UTF-8
    LPITEMIDLIST pidl = ILFromPath(odd);
    ASSERT_NE(nullptr, pidl);
    EXPECT_EQ(3, ILItemCount(pidl));  // Home, the folder, the file
    EXPECT_EQ(odd, PathOf(pidl));
    // Two items, Home and the folder, against three in pidl: it is a parent both with and without
    // the immediate flag, but never the other way round.
    LPITEMIDLIST parent = ILFromPath(home_ + "/caf\xE9");
    EXPECT_TRUE(ILIsParent(parent, pidl, TRUE));
    EXPECT_TRUE(ILIsParent(parent, pidl, FALSE));
    EXPECT_FALSE(ILIsParent(pidl, parent, FALSE));
    LPITEMIDLIST outside = ILFromPath("/usr/share");
    EXPECT_EQ("/usr/share", PathOf(outside));
    EXPECT_FALSE(ILIsParent(parent, outside, FALSE));
    LPITEMIDLIST copy = ILClone(pidl);
    EXPECT_EQ(*ILValidSize(pidl), *ILValidSize(copy));
    EXPECT_EQ(0, std::memcmp(pidl, copy, *ILValidSize(pidl)));
    for (auto p : {pidl, parent, outside, copy}) ILFree(p);
    EXPECT_EQ(nullptr, ILFromPath("relative/path"));
    // Inside another list a walk is bounded by the same block: past the root item the rest is a
    // folder-relative list, which sizes, counts and copies take, but which names no path.
    LPITEMIDLIST whole = ILFromPath("/usr/share/doc");
    // The root item is three bytes, two of size and one of kind. The result points into whole's
    // block, so only whole is freed.
    auto inner = reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<Byte*>(whole) + 3);  // past the root item
    EXPECT_EQ(*ILValidSize(whole) - 3, ILValidSize(inner).value_or(0));
    EXPECT_EQ(3, ILItemCount(inner));  // usr, share, doc
    LPITEMIDLIST relative = ILClone(inner);
    ASSERT_NE(nullptr, relative);
    EXPECT_EQ(0, std::memcmp(inner, relative, *ILValidSize(inner)));
    EXPECT_EQ("(none)", PathOf(relative));
    ILFree(relative);
    EXPECT_EQ(4, ILItemCount(whole));  // the root, usr, share, doc
    ILFree(whole);
}

TEST_F(ShellFolders, MalformedListsAreRefusedWithoutReadingPastTheirBlock) {
    std::vector<Byte> tooMany;
    // One root plus MaxIdListItems entries makes 261 items, one over the limit, while every single
    // item is well formed.
    tooMany.insert(tooMany.end(), {3, 0, ItemFileSystem});
    for (int i = 0; i < MaxIdListItems; ++i) tooMany.insert(tooMany.end(), {4, 0, ItemEntry, 'a'});
    tooMany.insert(tooMany.end(), {0, 0});
    // Each case breaks one rule. In "half a terminator" the root uses three of four bytes, leaving
    // one where the closing zero size needs two.
    struct TCase {
        const char* name;
        std::vector<Byte> bytes;
    } cases[] = {
        {"cb of one", {1, 0, 0, 0}},
        {"cb past the end", {40, 0, ItemHome, 0, 0}},
        {"no terminator", {3, 0, ItemHome}},
        {"half a terminator", {3, 0, ItemHome, 0}},
        {"empty block part", {0}},
        {"unknown kind", {3, 0, 9, 0, 0}},
        {"name with a slash", {3, 0, ItemHome, 5, 0, ItemEntry, 'a', '/', 0, 0}},
        {"name of two dots", {3, 0, ItemHome, 5, 0, ItemEntry, '.', '.', 0, 0}},
        {"over 260 items", tooMany},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LPITEMIDLIST pidl = Raw(c.bytes);
        EXPECT_FALSE(ILValidSize(pidl));
        EXPECT_EQ(nullptr, ILClone(pidl));
        EXPECT_EQ("(none)", PathOf(pidl));
        // Even a list compared with itself is no parent when it is malformed.
        EXPECT_FALSE(ILIsParent(pidl, pidl, FALSE));
        ILFree(pidl);
    }
    // An entry without a root is a folder-relative list: it has a size and a copy, but no path.
    LPITEMIDLIST child = Raw({4, 0, ItemEntry, 'x', 0, 0});
    // Four bytes of item and two of terminator make six.
    EXPECT_EQ(6u, ILValidSize(child).value_or(0));
    EXPECT_EQ(1, ILItemCount(child));
    LPITEMIDLIST childCopy = ILClone(child);
    ASSERT_NE(nullptr, childCopy);
    EXPECT_EQ(0, std::memcmp(child, childCopy, 6));
    EXPECT_EQ("(none)", PathOf(child));
    EXPECT_FALSE(ILIsParent(child, child, FALSE));
    ILFree(childCopy);
    ILFree(child);
    // Memory the allocator did not hand out has no known end and is refused too.
    Byte onStack[] = {3, 0, ItemHome, 0, 0};
    EXPECT_FALSE(ILValidSize(reinterpret_cast<LPCITEMIDLIST>(onStack)));
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, nullptr));
    // Exactly 260 items is still a list.
    std::vector<Byte> full(tooMany.begin(), tooMany.end() - 6);
    full.insert(full.end(), {0, 0});
    LPITEMIDLIST ok = Raw(full);
    EXPECT_EQ(MaxIdListItems, ILItemCount(ok));
    ILFree(ok);
}

TEST_F(ShellFolders, TheModuleExportsTheNamesCallersBind) {
    HMODULE shell = LoadLibrary(u"shell32.dll");
    ASSERT_NE(nullptr, shell);
    for (const char* name : {"SHGetMalloc", "SHGetSpecialFolderLocation", "SHGetFolderLocation", "SHGetPathFromIDListW",
                             "SHGetPathFromIDListA", "ILIsParent", "SHGetSpecialFolderPathW"})
        EXPECT_NE(nullptr, GetProcAddress(shell, name)) << name;
    IMalloc* malloc = nullptr;
    ASSERT_EQ(S_OK, SHGetMalloc(&malloc));
    void* block = malloc->Alloc(10);
    // The allocator reports the size requested, not a rounded one; list walks depend on that to
    // find the end of their block.
    EXPECT_EQ(10, malloc->GetSize(block));
    EXPECT_EQ(1, malloc->DidAlloc(block));
    malloc->Free(block);
    EXPECT_EQ(0, malloc->DidAlloc(block));
    FreeLibrary(shell);
}

}  // namespace
