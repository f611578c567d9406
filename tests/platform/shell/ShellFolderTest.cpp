/*
 * Checks the shell's folder objects against real files in a temporary home directory. SetUp points
 * the environment there, writes a small tree and binds work_ to its work folder. A typical test
 * then turns a name into an item list with Parse, hands the list to the method under test and
 * frees it with ILFree. Strings that come back inside STRRET or SHELLDETAILS belong to the test
 * too and go to CoTaskMemFree. Malformed lists, vanished folders and refused renames are tried
 * beside the ordinary cases, with the disk or the out pointers checked afterwards.
 */
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellMimeTypes.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

namespace {

class ShellFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template must be a writable string and is
        // copied to home_ only after the call.
        std::string templ = (std::filesystem::temp_directory_path() / "qv-folder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        home_ = templ;
        // Copied into oldHome_ before HOME is set, because setenv may invalidate the pointer
        // getenv gave.
        const char* old = std::getenv("HOME");
        oldHome_ = old ? old : "";
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ + "/cfg").c_str(), 1);
        std::filesystem::create_directories(home_ + "/Desktop");
        std::filesystem::create_directories(home_ + "/work/sub/inner");
        std::filesystem::create_directories(home_ + "/work/Beta");
        std::ofstream(home_ + "/Desktop/note.txt") << "n";
        // The sizes matter: 3000 bytes against the single byte of B.txt decides the comparison by
        // size, and 3000 is what the details show as "3 KB".
        std::ofstream(home_ + "/work/a.txt") << std::string(3000, 'a');
        std::ofstream(home_ + "/work/B.txt") << "b";
        std::ofstream(home_ + "/work/.hidden") << "h";
        std::ofstream(home_ + "/work/locked") << "l";
        ::chmod((home_ + "/work/locked").c_str(), 0444);
        // The list is needed only to bind; work_ goes on being used after it is freed.
        LPITEMIDLIST pidl = ILFromPath(home_ + "/work");
        ASSERT_EQ(S_OK, ShellFolderOf(pidl, &work_));
        ILFree(pidl);
    }
    void TearDown() override {
        // Null when an assertion in SetUp stopped before the binding; GoogleTest runs TearDown
        // even then.
        if (work_) work_->_Release();
        ::setenv("HOME", oldHome_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(home_);
    }
    // Walks the enumerator one item at a time until Next stops giving S_OK with one item, naming
    // and freeing each list on the way. A failed EnumObjects gives the single entry "(failed)", so
    // a comparison shows the reason instead of an empty list.
    static std::vector<std::string> Names(IShellFolder* folder, DWORD flags) {
        std::vector<std::string> names;
        IEnumIDList* e = nullptr;
        if (folder->EnumObjects(nullptr, flags, &e) != S_OK) return {"(failed)"};
        LPITEMIDLIST pidl = nullptr;
        ULONG fetched = 0;
        while (e->Next(1, &pidl, &fetched) == S_OK && fetched == 1) {
            names.push_back(Name(folder, pidl, SHGDN_INFOLDER));
            ILFree(pidl);
        }
        e->_Release();
        return names;
    }
    // Reads the wide string of the STRRET directly, without looking at its type, so it suits
    // folders that answer with an allocated string. That string is freed here once converted.
    static std::string Name(IShellFolder* folder, LPCITEMIDLIST pidl, DWORD flags) {
        STRRET s;
        if (folder->GetDisplayNameOf(pidl, flags, &s) != S_OK) return "(failed)";
        std::string out = StringToUtf8(s.pOleStr);
        CoTaskMemFree(s.pOleStr);
        return out;
    }
    // Gives null when the name cannot be parsed; otherwise the caller owns the list.
    LPITEMIDLIST Parse(const char16_t* name) {
        LPITEMIDLIST pidl = nullptr;
        return work_->ParseDisplayName(nullptr, nullptr, name, nullptr, &pidl, nullptr) == S_OK ? pidl : nullptr;
    }
    // The mask works both ways: it goes in as the attributes asked for and comes back as those the
    // item has. A failed call gives 0xDEAD.
    ULONG Attributes(LPCITEMIDLIST pidl, ULONG wanted) {
        ULONG a = wanted;
        return work_->GetAttributesOf(1, &pidl, &a) == S_OK ? a : 0xDEAD;
    }

    std::string home_, oldHome_;
    IShellFolder2* work_ = nullptr;
};

TEST_F(ShellFolderTest, EnumerationWithAndWithoutHiddenItemsAndTheVirtualDesktop) {
    auto visible = Names(work_, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    // Names come in byte order with files and folders mixed: capitals before small letters, and
    // "B.txt" before "Beta" because a dot sorts below "e". CompareIDs orders the same items
    // differently.
    EXPECT_EQ((std::vector<std::string>{"B.txt", "Beta", "a.txt", "locked", "sub"}), visible);
    auto all = Names(work_, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
    EXPECT_EQ(6u, all.size());
    EXPECT_EQ(".hidden", all.front());
    EXPECT_EQ((std::vector<std::string>{"Beta", "sub"}), Names(work_, SHCONTF_FOLDERS));

    IShellFolder* desktop = nullptr;
    ASSERT_EQ(S_OK, SHGetDesktopFolder(&desktop));
    // The first two items are no files of the Desktop folder; they stand ahead of its real
    // content, which here is just note.txt.
    EXPECT_EQ((std::vector<std::string>{"Home", "File System", "note.txt"}),
              Names(desktop, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS));
    desktop->_Release();
}

TEST_F(ShellFolderTest, AttributesAndDisplayNames) {
    const ULONG all = 0xFFFFFFFFu;
    struct TCase {
        const char16_t* name;
        // Bits in set must all be present and bits in clear all absent; a bit in neither is not
        // checked. "sub" and "Beta" differ in that only the first contains a folder.
        ULONG set, clear;
    } cases[] = {
        {u"a.txt", SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANRENAME | SFGAO_CANDELETE, SFGAO_FOLDER | SFGAO_READONLY},
        {u"sub", SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_DROPTARGET | SFGAO_FILESYSANCESTOR, SFGAO_STREAM},
        {u"Beta", SFGAO_FOLDER, SFGAO_HASSUBFOLDER},
        {u"locked", SFGAO_READONLY, SFGAO_HIDDEN},
        {u".hidden", SFGAO_HIDDEN, SFGAO_FOLDER},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.name));
        LPITEMIDLIST pidl = Parse(c.name);
        ASSERT_NE(nullptr, pidl);
        ULONG a = Attributes(pidl, all);
        EXPECT_EQ(c.set, a & c.set);
        EXPECT_EQ(0u, a & c.clear);
        EXPECT_EQ(home_ + "/work/" + StringToUtf8(c.name), Name(work_, pidl, SHGDN_FORPARSING));
        EXPECT_EQ(StringToUtf8(c.name), Name(work_, pidl, SHGDN_NORMAL));
        ILFree(pidl);
    }
    EXPECT_EQ(nullptr, Parse(u"missing.txt"));
    // Asking only for some attributes answers only those.
    LPITEMIDLIST sub = Parse(u"sub");
    EXPECT_EQ(SFGAO_FOLDER, Attributes(sub, SFGAO_FOLDER));
    ILFree(sub);
}

TEST_F(ShellFolderTest, ParseAndNameRoundTripAndRenamingOnDisk) {
    std::ofstream(home_ + "/work/informe año.txt") << "x";
    LPITEMIDLIST pidl = Parse(u"informe año.txt");
    ASSERT_NE(nullptr, pidl);
    // With SHGDN_INFOLDER added, the parsing name is relative to the folder, not the full path
    // that SHGDN_FORPARSING alone gives.
    std::string name = Name(work_, pidl, SHGDN_INFOLDER | SHGDN_FORPARSING);
    EXPECT_EQ("informe año.txt", name);
    LPITEMIDLIST again = Parse(Utf8ToString(name).c_str());
    // The two lists are separate allocations, so equality has to come from their content.
    EXPECT_EQ(0, work_->CompareIDs(0, pidl, again));

    LPITEMIDLIST renamed = nullptr;
    // The new name arrives in a list of its own. The old list still has to be freed, though its
    // file is gone.
    ASSERT_EQ(S_OK, work_->SetNameOf(nullptr, pidl, u"final.txt", SHGDN_INFOLDER, &renamed));
    EXPECT_TRUE(std::filesystem::exists(home_ + "/work/final.txt"));
    EXPECT_FALSE(std::filesystem::exists(home_ + "/work/informe año.txt"));
    EXPECT_EQ("final.txt", Name(work_, renamed, SHGDN_INFOLDER));
    // A taken name, a path or dots are refused and change nothing.
    for (const char16_t* bad : {u"a.txt", u"x/y", u"..", u""})
        EXPECT_NE(S_OK, work_->SetNameOf(nullptr, renamed, bad, SHGDN_INFOLDER, nullptr)) << StringToUtf8(bad);
    EXPECT_TRUE(std::filesystem::exists(home_ + "/work/final.txt"));
    for (auto p : {pidl, again, renamed}) ILFree(p);
}

TEST_F(ShellFolderTest, CompareIDsPutsFoldersFirstThenNamesByCollation) {
    LPITEMIDLIST a = Parse(u"a.txt"), b = Parse(u"B.txt"), sub = Parse(u"sub"), beta = Parse(u"Beta");
    // The order sits in the low 16 bits of the HRESULT as a signed number. The cast to short
    // brings the sign back: 0x0000FFFF is positive as a whole but -1 as a short.
    auto cmp = [&](LPARAM column, LPCITEMIDLIST x, LPCITEMIDLIST y) { return static_cast<short>(work_->CompareIDs(column, x, y)); };
    EXPECT_LT(cmp(0, sub, a), 0);   // a folder before a file
    EXPECT_LT(cmp(0, a, b), 0);     // a before B whatever the case
    EXPECT_LT(cmp(0, beta, sub), 0);
    EXPECT_GT(cmp(1, a, b), 0);     // by size: 3000 bytes after 1
    EXPECT_EQ(0, cmp(0, a, a));
    LPITEMIDLIST inner = Parse(u"sub/inner");
    EXPECT_GT(cmp(0, inner, sub), 0);  // deeper after its folder
    // Read as a little-endian item size, the first two bytes give 1, less than the size field
    // itself takes, so no walk over such a list could be right.
    Byte broken[] = {1, 0, 0, 0};
    EXPECT_EQ(E_INVALIDARG, work_->CompareIDs(0, reinterpret_cast<LPCITEMIDLIST>(broken), a));
    for (auto p : {a, b, sub, beta, inner}) ILFree(p);
}

TEST_F(ShellFolderTest, BindingDetailsAndBadInput) {
    LPITEMIDLIST sub = Parse(u"sub"), file = Parse(u"a.txt");
    IShellFolder2* child = nullptr;
    ASSERT_EQ(S_OK, work_->BindToObject(sub, nullptr, IShellFolder2::IID, reinterpret_cast<void**>(&child)));
    EXPECT_EQ((std::vector<std::string>{"inner"}), Names(child, SHCONTF_FOLDERS));
    child->_Release();
    void* none = nullptr;
    EXPECT_EQ(E_FAIL, work_->BindToObject(file, nullptr, IShellFolder2::IID, &none));

    SHELLDETAILS details;
    // Without an item, GetDetailsOf gives the heading of the column; with one, it gives that
    // item's value.
    ASSERT_EQ(S_OK, work_->GetDetailsOf(nullptr, 1, &details));
    EXPECT_EQ(u"Size", String(details.str.pOleStr));
    CoTaskMemFree(details.str.pOleStr);
    ASSERT_EQ(S_OK, work_->GetDetailsOf(file, 1, &details));
    EXPECT_EQ(u"3 KB", String(details.str.pOleStr));
    CoTaskMemFree(details.str.pOleStr);
    ASSERT_EQ(S_OK, work_->GetDetailsOf(sub, 2, &details));
    EXPECT_EQ(ShellTypeName(MimeTypeFolder), String(details.str.pOleStr));
    CoTaskMemFree(details.str.pOleStr);
    EXPECT_EQ(E_INVALIDARG, work_->GetDetailsOf(file, 4, &details));

    // The item claims 40 bytes while the array has six, so the size must be checked before the
    // item is read.
    Byte pastEnd[] = {40, 0, ItemEntry, 'a', 0, 0};
    LPCITEMIDLIST bad = reinterpret_cast<LPCITEMIDLIST>(pastEnd);
    ULONG attributes = SFGAO_FOLDER;
    EXPECT_EQ(E_INVALIDARG, work_->GetAttributesOf(1, &bad, &attributes));
    STRRET s;
    EXPECT_EQ(E_INVALIDARG, work_->GetDisplayNameOf(bad, SHGDN_NORMAL, &s));
    for (auto p : {sub, file}) ILFree(p);
}

}  // namespace

namespace {

// Root reads any folder, so the rights case runs only for other users; a folder that went
// away fails the same way for everyone.
TEST_F(ShellFolderTest, UnreadableAndVanishedFoldersFailWithoutItems) {
    struct TCase {
        const char* name;
        // Runs after the folder object is bound, so the failure has to surface in the later calls
        // and not in the binding.
        std::function<void(const std::string&)> spoil;
        bool needsUser;
    } cases[] = {
        {"vanished", [](const std::string& path) { std::filesystem::remove_all(path); }, false},
        {"unreadable", [](const std::string& path) { ::chmod(path.c_str(), 0); }, true},
    };
    for (auto& c : cases) {
        if (c.needsUser && ::geteuid() == 0) continue;
        SCOPED_TRACE(c.name);
        std::string path = home_ + "/work/" + c.name;
        std::filesystem::create_directories(path + "/inside");
        IShellFolder2* folder = nullptr;
        LPITEMIDLIST pidl = ILFromPath(path);
        ASSERT_EQ(S_OK, ShellFolderOf(pidl, &folder));
        ILFree(pidl);
        c.spoil(path);
        // Starts as a non-null junk value to prove that a failed EnumObjects sets the pointer to
        // null and does not merely leave it alone.
        IEnumIDList* e = reinterpret_cast<IEnumIDList*>(0x1);
        EXPECT_NE(S_OK, folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e));
        EXPECT_EQ(nullptr, e);
        LPITEMIDLIST child = nullptr;
        EXPECT_NE(S_OK, folder->ParseDisplayName(nullptr, nullptr, u"inside", nullptr, &child, nullptr));
        EXPECT_EQ(nullptr, child);
        // The rights are given back after this, since TearDown could not empty a folder of mode 0.
        // For the vanished folder that chmod just fails.
        folder->_Release();
        ::chmod(path.c_str(), 0755);
    }
}

}  // namespace
