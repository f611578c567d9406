/*
 * Tests the objects a shell folder hands out for its items: data objects, drop targets, info tips,
 * context menus, thumbnail extractors and shell items. Most tests go through UIObject, which
 * passes item lists from Child to GetUIObjectOf and frees them, then drive the returned interface
 * and look at the disk, the clipboard or the pixels. ShellObjects adds two folders to the sandbox,
 * and ShellThumbnails adds GDI+ and sample pictures on top. Set-up runs from the base outwards and
 * tear-down the other way, so folder objects and GDI+ are let go before the directory is deleted.
 */
#include "ShellSandbox.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/PathBytes.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/shell/Ole.h"
#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellFolderInternal.h"
#include "platform/shell/ShellItem.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GdiPlus.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Two folders with a few files, the folder objects of both and item lists of their entries.
class ShellObjects : public ShellSandbox {
protected:
    void SetUp() override {
        ShellSandbox::SetUp();
        fs::create_directories(home_ + "/a/inner");
        fs::create_directories(home_ + "/b");
        Write(home_ + "/a/one.txt", "one");
        Write(home_ + "/a/two.txt", "two two");
        // The same name as in the other folder but with other content, so a drop from a_ into b_
        // meets a taken name and an overwrite would show.
        Write(home_ + "/b/one.txt", "already here");
        a_ = Folder(home_ + "/a");
        b_ = Folder(home_ + "/b");
    }
    void TearDown() override {
        // Null if SetUp stopped early or the binding failed.
        if (a_) a_->_Release();
        if (b_) b_->_Release();
        ShellSandbox::TearDown();
    }
    // Gives a reference the caller must release, or null after a recorded failure. EXPECT is used
    // because a fatal ASSERT cannot stand in a function that returns a value.
    static IShellFolder2* Folder(const std::string& path) {
        LPITEMIDLIST pidl = ILFromPath(path);
        IShellFolder2* folder = nullptr;
        EXPECT_EQ(S_OK, ShellFolderOf(pidl, &folder));
        ILFree(pidl);
        return folder;
    }
    // The caller owns the list; usually it goes straight into UIObject, which frees it.
    static LPITEMIDLIST Child(IShellFolder* folder, const Char* name) {
        LPITEMIDLIST pidl = nullptr;
        EXPECT_EQ(S_OK, folder->ParseDisplayName(nullptr, nullptr, name, nullptr, &pidl, nullptr)) << StringToUtf8(name);
        return pidl;
    }
    // Takes over the item lists and frees them whatever the outcome, so they must not be used
    // afterwards, and the object returned has to work without them. Adopt keeps the reference
    // GetUIObjectOf gave instead of adding one. On failure the pointer is empty and the code goes
    // to result when one is passed.
    template <typename I>
    static TInterfacePtr<I> UIObject(IShellFolder* folder, std::vector<LPITEMIDLIST> items, HRESULT* result = nullptr) {
        void* p = nullptr;
        // A second array is needed because a pointer to LPITEMIDLIST does not convert to a pointer
        // to LPCITEMIDLIST.
        std::vector<LPCITEMIDLIST> array(items.begin(), items.end());
        HRESULT hr = folder->GetUIObjectOf(nullptr, static_cast<UINT>(array.size()), array.data(), I::IID, nullptr, &p);
        if (result) *result = hr;
        for (auto pidl : items) ILFree(pidl);
        return hr == S_OK ? TInterfacePtr<I>::Adopt(static_cast<I*>(p)) : nullptr;
    }
    static std::vector<std::string> Files(IDataObject* data) {
        FORMATETC etc{static_cast<CLIPFORMAT>(CF_HDROP)};
        STGMEDIUM medium;
        if (data->GetData(&etc, &medium) != S_OK) return {"(none)"};
        std::vector<std::string> files;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        for (UINT i = 0, n = DragQueryFileW(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0); i < n; ++i) {
            Char name[MAX_PATH];
            DragQueryFileW(medium.hGlobal, i, name, MAX_PATH);
            files.push_back(StringToUtf8(name));
        }
        // GetData left the medium to its receiver, so the block is released here, after the names
        // are copied out.
        ReleaseStgMedium(&medium);
        return files;
    }
    // A missing file reads as an empty string, so comparing with real content also proves that the
    // file exists.
    static std::string Read(const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    IShellFolder2* a_ = nullptr;
    IShellFolder2* b_ = nullptr;
};

TEST_F(ShellObjects, DataObjectCarriesPathsAndItemLists) {
    auto data = UIObject<IDataObject>(a_, {Child(a_, u"one.txt"), Child(a_, u"inner")});
    ASSERT_TRUE(data);
    EXPECT_EQ((std::vector<std::string>{home_ + "/a/one.txt", home_ + "/a/inner"}), Files(data.Get()));

    FORMATETC etc{static_cast<CLIPFORMAT>(RegisterClipboardFormat(CFSTR_SHELLIDLIST))};
    STGMEDIUM medium;
    ASSERT_EQ(S_OK, data->GetData(&etc, &medium));
    auto* bytes = static_cast<Byte*>(GlobalLock(medium.hGlobal));
    // The block starts with the item count, followed by one offset more than that: the folder's
    // own list first, then the items. Two items therefore make three offsets.
    UINT count, offsets[3];
    std::memcpy(&count, bytes, sizeof count);
    std::memcpy(offsets, bytes + sizeof(UINT), sizeof offsets);
    EXPECT_EQ(2u, count);
    // Lists in the block are not the allocator's: copied out, they are checked as any list.
    auto copyOut = [&](UINT offset, UINT end) {
        auto* p = static_cast<Byte*>(CoTaskMemAlloc(end - offset));
        std::memcpy(p, bytes + offset, end - offset);
        return reinterpret_cast<LPITEMIDLIST>(p);
    };
    // No offset follows the last list, so the end of the block serves as its end.
    std::size_t total = GlobalSize(medium.hGlobal);
    LPITEMIDLIST folder = copyOut(offsets[0], offsets[1]), first = copyOut(offsets[1], offsets[2]),
                 second = copyOut(offsets[2], static_cast<UINT>(total));
    char path[ShellPathMax + 1];
    ASSERT_TRUE(SHGetPathFromIDListA(folder, path));
    EXPECT_EQ(home_ + "/a", path);
    STRRET name;
    ASSERT_EQ(S_OK, a_->GetDisplayNameOf(second, SHGDN_INFOLDER, &name));
    EXPECT_EQ(u"inner", String(name.pOleStr));
    CoTaskMemFree(name.pOleStr);
    // A list that cannot be parsed counts as zero items here, which fails the check without
    // throwing.
    EXPECT_EQ(1u, ParseIdList(first, true).value_or(TShellItems{}).size());
    ILFree(folder);
    ILFree(first);
    ILFree(second);
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);

    TInterfacePtr<IEnumFORMATETC> formats;
    IEnumFORMATETC* e = nullptr;
    ASSERT_EQ(S_OK, data->EnumFormatEtc(DATADIR_GET, &e));
    formats = TInterfacePtr<IEnumFORMATETC>::Adopt(e);
    FORMATETC listed[3];
    ULONG fetched = 0;
    // Three formats are asked for and two exist, hence S_FALSE together with a count of 2.
    EXPECT_EQ(S_FALSE, formats->Next(3, listed, &fetched));
    ASSERT_EQ(2u, fetched);
    EXPECT_EQ(CF_HDROP, listed[0].cfFormat);
    FORMATETC missing{static_cast<CLIPFORMAT>(CF_UNICODETEXT)};
    EXPECT_EQ(DV_E_FORMATETC, data->QueryGetData(&missing));
}

TEST(DropFiles, NamesAreReadOnlyWithinTheirBlock) {
    HGLOBAL good = NewDropFiles({u"/x/a", u"/x/bb"});
    EXPECT_EQ(2u, DragQueryFileW(good, 0xFFFFFFFFu, nullptr, 0));
    // Without a buffer the answer is the length of the name, terminator left out: "/x/bb" has 5
    // characters.
    EXPECT_EQ(5u, DragQueryFileW(good, 1, nullptr, 0));
    Char small[4];
    // Four places hold three characters and the terminator, so the name is cut to "/x/" and 3 is
    // returned.
    EXPECT_EQ(3u, DragQueryFileW(good, 1, small, 4));
    EXPECT_EQ(u"/x/", String(small));
    EXPECT_EQ(0u, DragQueryFileW(good, 2, small, 4));
    GlobalFree(good);

    struct TCase {
        const char* what;
        std::function<void(Byte*, std::size_t)> spoil;
        // Names are stored in two-byte characters, so a cut of 4 takes the last name's terminator
        // and the one closing the list. Only the first name is then complete, hence one file.
        std::size_t cut;  // bytes dropped from the end
        UINT files;
    } cases[] = {
        {"offset past the end", [](Byte* b, std::size_t size) { DWORD o = DWORD(size + 10); std::memcpy(b, &o, 4); }, 0, 0},
        {"offset inside the header", [](Byte* b, std::size_t) { DWORD o = 4; std::memcpy(b, &o, 4); }, 0, 0},
        {"narrow names", [](Byte* b, std::size_t) { BOOL w = FALSE; std::memcpy(b + offsetof(DROPFILES, fWide), &w, sizeof w); }, 0, 0},
        {"the last name unterminated", [](Byte*, std::size_t) {}, 4, 1},
        {"shorter than its header", [](Byte*, std::size_t) {}, 1000, 0},
    };
    for (const auto& c : cases) {
        HGLOBAL source = NewDropFiles({u"/x/a", u"/x/bb"});
        // At least one byte is kept: the cut of 1000 is limited to size - 1, leaving a block far
        // too short for its header.
        std::size_t size = GlobalSize(source) - std::min<std::size_t>(GlobalSize(source) - 1, c.cut);
        // The shortened content gets a block of its own, so GlobalSize reports the reduced size
        // and not that of the source.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        auto* to = static_cast<Byte*>(GlobalLock(block));
        std::memcpy(to, GlobalLock(source), size);
        c.spoil(to, size);
        GlobalUnlock(block);
        GlobalUnlock(source);
        EXPECT_EQ(c.files, DragQueryFileW(block, 0xFFFFFFFFu, nullptr, 0)) << c.what;
        GlobalFree(block);
        GlobalFree(source);
    }
}

// A data object with the given files, as another program's drag would bring them.
TInterfacePtr<IDataObject> FilesObject(const std::vector<std::string>& paths) {
    auto data = TInterfacePtr<IDataObject>::Adopt(NewDataObject());
    std::vector<String> names;
    for (const auto& p : paths) names.push_back(Utf8ToString(p));
    FORMATETC etc{static_cast<CLIPFORMAT>(CF_HDROP)};
    STGMEDIUM medium{TYMED_HGLOBAL, NewDropFiles(names), nullptr};
    // TRUE passes the medium to the data object, so the block is not freed here.
    data->SetData(&etc, &medium, TRUE);
    return data;
}

TEST_F(ShellObjects, DropTargetChoosesTheEffectFromKeysAndPlace) {
    void* p = nullptr;
    // CreateViewObject gives the target for the folder itself; the target of an item inside it
    // comes from GetUIObjectOf.
    ASSERT_EQ(S_OK, b_->CreateViewObject(nullptr, IDropTarget::IID, &p));
    auto intoB = TInterfacePtr<IDropTarget>::Adopt(static_cast<IDropTarget*>(p));
    const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    struct TCase {
        // The effect goes both ways: allowed is what the source permits on the way in, and the
        // call replaces it with the one chosen.
        DWORD keys, allowed;
        std::vector<std::string> files;
        DWORD effect;
    } cases[] = {
        {0, all, {home_ + "/a/one.txt"}, DROPEFFECT_MOVE},  // same file system
        {MK_CONTROL, all, {home_ + "/a/one.txt"}, DROPEFFECT_COPY},
        {MK_SHIFT, all, {home_ + "/a/one.txt"}, DROPEFFECT_MOVE},
        {MK_CONTROL | MK_SHIFT, all, {home_ + "/a/one.txt"}, DROPEFFECT_LINK},
        {MK_ALT, all, {home_ + "/a/one.txt"}, DROPEFFECT_LINK},
        {MK_SHIFT, DROPEFFECT_COPY, {home_ + "/a/one.txt"}, DROPEFFECT_COPY},  // only what the source allows
        {0, all, {home_ + "/b/one.txt"}, DROPEFFECT_NONE},  // moving where it already is
        {0, all, {}, DROPEFFECT_NONE},
    };
    for (const auto& c : cases) {
        auto data = FilesObject(c.files);
        DWORD effect = c.allowed;
        EXPECT_EQ(S_OK, intoB->DragEnter(data.Get(), c.keys, POINTL{}, &effect));
        EXPECT_EQ(c.effect, effect) << c.keys;
        // Reset, because DragEnter has overwritten it with its choice and DragOver must again see
        // what is allowed.
        effect = c.allowed;
        EXPECT_EQ(S_OK, intoB->DragOver(c.keys, POINTL{}, &effect));
        EXPECT_EQ(c.effect, effect) << c.keys;
        // Ends this drag before the next case, as the same target object serves the whole table.
        intoB->DragLeave();
    }
    // A folder's item hands out its target; a file's does not.
    EXPECT_TRUE(UIObject<IDropTarget>(a_, {Child(a_, u"inner")}));
    HRESULT hr = S_OK;
    EXPECT_FALSE(UIObject<IDropTarget>(a_, {Child(a_, u"one.txt")}, &hr));
    EXPECT_EQ(E_NOINTERFACE, hr);
    // An info tip describes one item, so asking for two gives no interface.
    EXPECT_FALSE(UIObject<IQueryInfo>(a_, {Child(a_, u"one.txt"), Child(a_, u"two.txt")}, &hr));
    EXPECT_EQ(E_NOINTERFACE, hr);
}

TEST_F(ShellObjects, DroppingCopiesMovesAndLinksWithFreeNames) {
    void* p = nullptr;
    ASSERT_EQ(S_OK, b_->CreateViewObject(nullptr, IDropTarget::IID, &p));
    auto intoB = TInterfacePtr<IDropTarget>::Adopt(static_cast<IDropTarget*>(p));
    // Returns the effect the target reports. Drop itself is expected to give S_OK even when
    // nothing was done, so only the effect tells the outcome.
    auto drop = [&](std::vector<std::string> files, DWORD keys) {
        auto data = FilesObject(files);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(S_OK, intoB->Drop(data.Get(), keys, POINTL{}, &effect));
        return effect;
    };
    EXPECT_EQ(DROPEFFECT_COPY, drop({home_ + "/a/one.txt"}, MK_CONTROL));
    EXPECT_EQ("one", Read(home_ + "/b/one (2).txt"));  // the name was taken
    EXPECT_EQ("already here", Read(home_ + "/b/one.txt"));
    EXPECT_TRUE(fs::exists(home_ + "/a/one.txt"));
    // Two sources in one drop, a file and a folder, with no key held: both move, since the folders
    // share a file system.
    EXPECT_EQ(DROPEFFECT_MOVE, drop({home_ + "/a/two.txt", home_ + "/a/inner"}, 0));
    EXPECT_EQ("two two", Read(home_ + "/b/two.txt"));
    EXPECT_TRUE(fs::is_directory(home_ + "/b/inner"));
    EXPECT_FALSE(fs::exists(home_ + "/a/two.txt"));
    EXPECT_EQ(DROPEFFECT_LINK, drop({home_ + "/a/one.txt"}, MK_ALT));
    // "one (2).txt" was taken by the copy above, so the link gets the next free number. It stores
    // the full path of its source.
    EXPECT_EQ(home_ + "/a/one.txt", fs::read_symlink(home_ + "/b/one (3).txt").string());
    // A folder never goes into itself.
    EXPECT_EQ(DROPEFFECT_NONE, drop({home_ + "/b"}, MK_CONTROL));
    EXPECT_EQ(DROPEFFECT_NONE, drop({home_ + "/gone.txt"}, MK_CONTROL));
}

// The entries of a folder, hidden ones too, as the system lists them.
std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A copy or a move that cannot be made whole (a pipe inside the folder cannot be copied)
// leaves nothing in the target folder and the source as it was; a move from another file
// system is a copy and the source's removal, told as a move only when the source went.
TEST_F(ShellObjects, ADropThatCannotBeMadeWholeLeavesNothingBehind) {
    void* p = nullptr;
    ASSERT_EQ(S_OK, b_->CreateViewObject(nullptr, IDropTarget::IID, &p));
    auto intoB = TInterfacePtr<IDropTarget>::Adopt(static_cast<IDropTarget*>(p));
    auto drop = [&](const std::string& file, DWORD keys) {
        auto data = FilesObject({file});
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(S_OK, intoB->Drop(data.Get(), keys, POINTL{}, &effect));
        return effect;
    };
    char elsewhere[] = "/dev/shm/qv-drop-XXXXXX";  // another file system than the sandbox's
    ASSERT_NE(nullptr, ::mkdtemp(elsewhere));
    const std::string away(elsewhere);
    // A failed ASSERT leaves the test at once, and TearDown removes only home_, so this folder
    // needs a guard of its own. The error code keeps the removal from throwing.
    auto removeAway = Finally([&away] {
        std::error_code ec;
        fs::remove_all(away, ec);
    });
    for (const std::string& root : {home_ + "/a", away}) {
        // The pipe lies a level down beside ordinary files, so parts of the tree can be copied
        // before the failure and would be left behind if nobody cleared them.
        fs::create_directories(root + "/half/sub");
        Write(root + "/half/ok.txt", "ok");
        Write(root + "/half/sub/deep.txt", "deep");
        ASSERT_EQ(0, ::mkfifo((root + "/half/sub/pipe").c_str(), 0600));
    }
    // Taken once the sources are ready and before any drop, so an entry added to the target folder
    // would show, a hidden one included.
    const std::vector<std::string> before = EntriesOf(home_ + "/b");
    const struct {
        const char* what;
        std::string source;
        DWORD keys;
    } cases[] = {
        {"a copy", home_ + "/a/half", MK_CONTROL},
        {"a move from another file system", away + "/half", MK_SHIFT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DROPEFFECT_NONE, drop(c.source, c.keys));
        EXPECT_EQ(before, EntriesOf(home_ + "/b"));
        // The deepest ordinary file still reads the same, so a failed move has not begun to empty
        // its source.
        EXPECT_EQ("deep", Read(c.source + "/sub/deep.txt"));
    }
    // The counterpart that succeeds: a plain file crosses the file systems, and the move is
    // reported with the source gone.
    Write(away + "/plain.txt", "plain");
    EXPECT_EQ(DROPEFFECT_MOVE, drop(away + "/plain.txt", MK_SHIFT));
    EXPECT_EQ("plain", Read(home_ + "/b/plain.txt"));
    EXPECT_FALSE(fs::exists(away + "/plain.txt"));
}

TEST_F(ShellObjects, InfoTipsGiveTypeSizeAndDate) {
    auto info = UIObject<IQueryInfo>(a_, {Child(a_, u"one.txt")});
    ASSERT_TRUE(info);
    Char* tip = nullptr;
    ASSERT_EQ(S_OK, info->GetInfoTip(0, &tip));
    std::string text = StringToUtf8(tip);
    CoTaskMemFree(tip);
    // Only the start is compared, because the date varies. The file has 3 bytes and shows as 1 KB,
    // so sizes are not rounded down; the type text comes from the sandbox's plain.xml.
    EXPECT_EQ(0u, text.find("Type: plain text & more\nSize: 1 KB\nDate modified: ")) << text;
    auto folderInfo = UIObject<IQueryInfo>(a_, {Child(a_, u"inner")});
    ASSERT_EQ(S_OK, folderInfo->GetInfoTip(0, &tip));
    text = StringToUtf8(tip);
    CoTaskMemFree(tip);
    EXPECT_EQ(0u, text.find("Type: folder\nDate modified: ")) << text;  // folders have no size
    EXPECT_EQ(E_INVALIDARG, info->GetInfoTip(0, nullptr));
}

// --- context menus ----------------------------------------------------------------------------------

TEST_F(ShellObjects, ContextMenusListVerbsAndRunThem) {
    // The space matters later: the path must reach the launcher as one argument and be written as
    // %20 in the trash record.
    Write(home_ + "/a/with space.txt", "w");
    auto menu = UIObject<IContextMenu2>(a_, {Child(a_, u"one.txt"), Child(a_, u"with space.txt")});
    ASSERT_TRUE(menu);
    HMENU popup = CreatePopupMenu();
    // The result is the number of command ids used, here 3 for four entries, since the separator
    // takes none.
    EXPECT_EQ(3, menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL));
    ASSERT_EQ(4, GetMenuItemCount(popup));  // Open, a separator, Copy, Delete
    Char text[16];
    GetMenuString(popup, 0, text, 16, MF_BYPOSITION);
    EXPECT_EQ(u"&Open", String(text));
    // Ids run from the first one given, so Open, Copy and Delete are 1, 2 and 3. Their offsets 0,
    // 1 and 2 are what GetCommandString and InvokeCommand take below.
    EXPECT_EQ((std::vector<UINT>{1, 2, 3}), (std::vector<UINT>{GetMenuItemID(popup, 0), GetMenuItemID(popup, 2), GetMenuItemID(popup, 3)}));
    EXPECT_FALSE(GetMenuState(popup, 3, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(popup);
    popup = CreatePopupMenu();
    EXPECT_EQ(1, menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_DEFAULTONLY));
    EXPECT_EQ(2, menu->QueryContextMenu(popup, 0, 10, 11, CMF_NORMAL));  // only two ids to give
    // The last id lies below the first, so there is no range to number from.
    EXPECT_EQ(E_INVALIDARG, menu->QueryContextMenu(popup, 0, 10, 9, CMF_NORMAL));
    DestroyMenu(popup);
    EXPECT_EQ(E_INVALIDARG, menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL));  // a dead menu

    char verb[3];
    // Three bytes hold two letters of "copy" and the terminator.
    EXPECT_EQ(S_OK, menu->GetCommandString(1, GCS_VERBA, nullptr, verb, 3));
    EXPECT_EQ("co", std::string(verb));  // cut to the buffer
    Char wide[8];
    // The wide form goes through the same char pointer, while the size stays in characters: 8
    // places are enough for "delete" and its terminator.
    EXPECT_EQ(S_OK, menu->GetCommandString(2, GCS_VERBW, nullptr, reinterpret_cast<char*>(wide), 8));
    EXPECT_EQ(u"delete", String(wide));
    EXPECT_EQ(E_INVALIDARG, menu->GetCommandString(3, GCS_VERBA, nullptr, verb, 3));
    // A buffer of no length cannot even take the terminator, so the call is refused though the
    // offset is valid.
    EXPECT_EQ(E_INVALIDARG, menu->GetCommandString(0, GCS_VERBA, nullptr, verb, 0));

    std::vector<std::string> opened;
    // Stands in for starting programs: it notes the last argument, the path, and reports success.
    // The lambda refers to a local variable, so the launcher must be reset before the test ends.
    SetShellLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    CMINVOKECOMMANDINFO invoke;
    // A number in place of a verb string is an offset from the first id, not the id itself: 0 runs
    // Open, whose menu id was 1.
    invoke.lpVerb = MAKEINTRESOURCEA(0);
    invoke.nShow = SW_SHOWNORMAL;
    EXPECT_EQ(S_OK, menu->InvokeCommand(&invoke));
    SetShellLauncher(nullptr);
    EXPECT_EQ((std::vector<std::string>{home_ + "/a/one.txt", home_ + "/a/with space.txt"}), opened);

    invoke.lpVerb = "copy";
    EXPECT_EQ(S_OK, menu->InvokeCommand(&invoke));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard keeps ownership of this block, so it is read but not freed.
    HGLOBAL drop = GetClipboardData(CF_HDROP);
    ASSERT_NE(nullptr, drop);
    EXPECT_EQ(2u, DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0));
    CloseClipboard();

    // An unknown word and an offset beyond the three verbs are refused alike. The cast gives both
    // entries one type, as the braced list needs.
    for (const char* bad : {"bogus", static_cast<const char*>(MAKEINTRESOURCEA(7))}) {
        invoke.lpVerb = bad;
        EXPECT_EQ(E_INVALIDARG, menu->InvokeCommand(&invoke));
    }
    CMINVOKECOMMANDINFO small;
    // A size smaller than the structure must be refused before the verb is acted on. The verb is
    // "delete", and the later checks still need the files.
    small.cbSize = 8;
    small.lpVerb = "delete";
    EXPECT_EQ(E_INVALIDARG, menu->InvokeCommand(&small));
    EXPECT_EQ(E_INVALIDARG, menu->InvokeCommand(nullptr));

    // Deleting moves the items into the trash with a record of where they were.
    Write(home_ + "/data/Trash/files/one.txt", "an older one");
    // The older file of that name stays in the trash, so the new one gets the suffix ".2". The
    // trash lies under home_/data because XDG_DATA_HOME points there.
    invoke.lpVerb = "delete";
    EXPECT_EQ(S_OK, menu->InvokeCommand(&invoke));
    EXPECT_FALSE(fs::exists(home_ + "/a/one.txt"));
    EXPECT_EQ("one", Read(home_ + "/data/Trash/files/one.txt.2"));
    EXPECT_EQ("w", Read(home_ + "/data/Trash/files/with space.txt"));
    std::string record = Read(home_ + "/data/Trash/info/with space.txt.trashinfo");
    EXPECT_EQ(0u, record.find("[Trash Info]\nPath=" + home_ + "/a/with%20space.txt\nDeletionDate=")) << record;
}

TEST_F(ShellObjects, TheDesktopsRootsCannotBeDeleted) {
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(S_OK, SHGetDesktopFolder(&desktop));
    LPITEMIDLIST home = BuildIdList({{ItemHome, {}}});
    LPCITEMIDLIST one = home;
    void* p = nullptr;
    ASSERT_EQ(S_OK, desktop->GetUIObjectOf(nullptr, 1, &one, IContextMenu::IID, nullptr, &p));
    auto menu = TInterfacePtr<IContextMenu>::Adopt(static_cast<IContextMenu*>(p));
    HMENU popup = CreatePopupMenu();
    // Delete is still listed and counted for Home; it is only greyed.
    EXPECT_EQ(3, menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL));
    EXPECT_TRUE(GetMenuState(popup, 3, MF_BYCOMMAND) & MF_GRAYED);
    CMINVOKECOMMANDINFO invoke;
    invoke.lpVerb = "delete";
    // Greying binds only the menu, so the verb called by name must fail as well; otherwise the
    // whole sandbox would be moved away.
    EXPECT_NE(S_OK, menu->InvokeCommand(&invoke));
    EXPECT_TRUE(fs::exists(home_));
    DestroyMenu(popup);
    ILFree(home);
    desktop->_Release();
}

// --- thumbnails -----------------------------------------------------------------------------------

class ShellThumbnails : public ShellObjects {
protected:
    // The base set-up comes first because the pictures are saved into the folder it creates, and
    // GDI+ must be running before Save uses it.
    void SetUp() override {
        ShellObjects::SetUp();
        GdiplusStartupInput input;
        ASSERT_EQ(Ok, GdiplusStartup(&token_, &input, nullptr));
        // 40 by 20 pixels, left half red and right half blue, in each format.
        for (auto [name, encoder] : {std::pair{"pic.png", EncoderPNG}, std::pair{"pic.bmp", EncoderBMP}, std::pair{"pic.jpg", EncoderJPEG}})
            Save(home_ + "/a/" + name, encoder);
        // Carries the PNG signature and a picture's name but no image data, so it passes for a
        // picture until it is decoded.
        Write(home_ + "/a/broken.png", "\x89PNG\r\n\x1a\n but no more");
    }
    void TearDown() override {
        GdiplusShutdown(token_);
        ShellObjects::TearDown();
    }
    static void Save(const std::string& file, const CLSID& encoder) {
        std::vector<DWORD> pixels(40 * 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) pixels[y * 40 + x] = x < 20 ? 0xFFFF0000 : 0xFF0000FF;
        GpBitmap* bitmap = nullptr;
        // The stride is 40 pixels of 4 bytes, 160. GDI+ uses the pixel memory in place, so the
        // vector has to outlive the bitmap.
        ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(40, 20, 160, PixelFormat32bppARGB, reinterpret_cast<Byte*>(pixels.data()), &bitmap));
        TFileStream out(PathBytesToText(file), fmCreate);
        // Declared after the file it writes to, so it is destroyed first.
        TInterfacePtr<IStream> stream(new TStreamAdapter(&out));
        ASSERT_EQ(Ok, GdipSaveImageToStream(bitmap, stream.Get(), &encoder, nullptr));
        GdipDisposeImage(bitmap);
    }
    struct TPicture {
        LONG width = 0, height = 0;
        DWORD left = 0, right = 0;  // 0xRRGGBB at a quarter and three quarters across the middle row
    };
    // Takes over the bitmap and deletes it, so a handle can be looked at only once. For 16 by 8
    // pixels the samples are at x 4 and 12 in row 4, well inside the two halves. An unknown handle
    // gives an all-zero picture.
    static TPicture Look(HBITMAP handle) {
        auto bitmap = GdiFind<TGdiBitmap>(handle);
        TPicture p;
        if (!bitmap) return p;
        p.width = bitmap->Width();
        p.height = bitmap->Height();
        p.left = bitmap->Pixel(p.width / 4, p.height / 2) & 0xFFFFFF;
        p.right = bitmap->Pixel(p.width * 3 / 4, p.height / 2) & 0xFFFFFF;
        DeleteObject(handle);
        return p;
    }
    // Compares channel by channel and allows a difference of 24, since JPEG compression and
    // scaling shift colours slightly.
    static bool Near(DWORD a, DWORD b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
        return true;
    }
    ULONG_PTR token_ = 0;
};

TEST_F(ShellThumbnails, ExtractImageScalesEachFormatToFit) {
    for (const Char* name : {u"pic.png", u"pic.bmp", u"pic.jpg"}) {
        SCOPED_TRACE(StringToUtf8(name));
        auto extract = UIObject<IExtractImage>(a_, {Child(a_, name)});
        ASSERT_TRUE(extract);
        Char location[255];
        DWORD priority = IEIT_PRIORITY_NORMAL, flags = IEIFLAG_OFFLINE | IEIFLAG_ORIGSIZE | IEIFLAG_QUALITY;
        // The 40 by 20 picture must fit into 16 by 16: the width decides, 16 / 40 = 0.4, and 20 *
        // 0.4 gives the height of 8.
        TSize size{16, 16};
        ASSERT_EQ(S_OK, extract->GetLocation(location, 255, &priority, &size, 32, &flags));
        EXPECT_EQ(Utf8ToString(home_ + "/a/") + name, String(location));
        HBITMAP bitmap = nullptr;
        ASSERT_EQ(S_OK, extract->Extract(&bitmap));
        TPicture p = Look(bitmap);
        EXPECT_EQ(16, p.width);
        EXPECT_EQ(8, p.height);  // the proportions kept
        EXPECT_TRUE(Near(0xFF0000, p.left)) << std::hex << p.left;
        EXPECT_TRUE(Near(0x0000FF, p.right)) << std::hex << p.right;
    }
    // Never enlarged with the original-size flag.
    auto extract = UIObject<IExtractImage>(a_, {Child(a_, u"pic.png")});
    Char small[8];
    DWORD flags = IEIFLAG_ORIGSIZE;
    TSize big{400, 400};
    ASSERT_EQ(S_OK, extract->GetLocation(small, 8, nullptr, &big, 32, &flags));
    // The path handed back is cut short, yet Extract below still finds the picture, so the object
    // does not depend on that text.
    EXPECT_EQ(7u, String(small).size());  // cut to the buffer
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(S_OK, extract->Extract(&bitmap));
    EXPECT_EQ(40, Look(bitmap).width);
}

// A picture whose name is not UTF-8 gives its own thumbnail, and its location names it.
TEST_F(ShellThumbnails, APictureNamedInAnyBytesIsRead) {
    // Neither 0xE9 before 0xFF nor 0xFF itself is valid UTF-8, so the name survives only if the
    // path conversion keeps such bytes and gives them back unchanged.
    const std::string name = "foto-\xE9\xFF.png";
    Save(home_ + "/a/" + name, EncoderPNG);
    auto extract = UIObject<IExtractImage>(a_, {Child(a_, PathBytesToText(name).c_str())});
    ASSERT_TRUE(extract);
    Char location[1024];
    DWORD flags = IEIFLAG_OFFLINE;
    TSize size{16, 16};
    ASSERT_EQ(S_OK, extract->GetLocation(location, 1024, nullptr, &size, 32, &flags));
    EXPECT_EQ(PathTextToBytes(location), home_ + "/a/" + name);
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(S_OK, extract->Extract(&bitmap));
    TPicture p = Look(bitmap);
    EXPECT_EQ(16, p.width);
    EXPECT_TRUE(Near(0xFF0000, p.left)) << std::hex << p.left;
}

TEST_F(ShellThumbnails, WhatCannotBeAPictureFails) {
    HRESULT hr = S_OK;
    EXPECT_FALSE(UIObject<IExtractImage>(a_, {Child(a_, u"one.txt")}, &hr));
    EXPECT_EQ(E_NOINTERFACE, hr);
    EXPECT_FALSE(UIObject<IExtractImage>(a_, {Child(a_, u"inner")}, &hr));
    auto broken = UIObject<IExtractImage>(a_, {Child(a_, u"broken.png")});
    // The extractor is given for the name alone; the broken content shows only when Extract tries
    // to decode it.
    ASSERT_TRUE(broken);
    HBITMAP bitmap = nullptr;
    // GetLocation must come before Extract, as it brings the size wanted.
    EXPECT_EQ(E_FAIL, broken->Extract(&bitmap));  // no location asked for yet
    Char location[255];
    TSize size{16, 16}, none{0, 16};
    // A size with no width and a buffer with no room are refused, the path and the other arguments
    // being fine.
    EXPECT_EQ(E_INVALIDARG, broken->GetLocation(location, 255, nullptr, &none, 32, nullptr));
    EXPECT_EQ(E_INVALIDARG, broken->GetLocation(location, 0, nullptr, &size, 32, nullptr));
    ASSERT_EQ(S_OK, broken->GetLocation(location, 255, nullptr, &size, 32, nullptr));
    EXPECT_EQ(E_FAIL, broken->Extract(&bitmap));
    EXPECT_EQ(nullptr, bitmap);
}

TEST_F(ShellThumbnails, ShellItemsGiveThumbnailsElseTheirIcon) {
    // Built-in icons are used because the sandbox has no icon theme here, and their known drawing
    // makes the pixel checks below possible.
    SetShellBuiltInIcons(true);
    // The pointer returned is a temporary that lives to the end of the statement, long enough for
    // the GetImage call made on it.
    auto item = [&](const std::string& path) {
        LPITEMIDLIST pidl = ILFromPath(path);
        void* p = nullptr;
        EXPECT_EQ(S_OK, SHCreateItemFromIDList(pidl, IShellItemImageFactory::IID, &p));
        ILFree(pidl);
        return TInterfacePtr<IShellItemImageFactory>::Adopt(static_cast<IShellItemImageFactory*>(p));
    };
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(S_OK, item(home_ + "/a/pic.jpg")->GetImage(TSize{32, 32}, SIIGBF_RESIZETOFIT, &bitmap));
    TPicture p = Look(bitmap);
    EXPECT_EQ(32, p.width);
    EXPECT_EQ(16, p.height);
    ASSERT_EQ(S_OK, item(home_ + "/a/pic.png")->GetImage(TSize{80, 80}, SIIGBF_RESIZETOFIT, &bitmap));
    EXPECT_EQ(40, Look(bitmap).width);  // not enlarged...
    ASSERT_EQ(S_OK, item(home_ + "/a/pic.png")->GetImage(TSize{80, 80}, SIIGBF_BIGGERSIZEOK, &bitmap));
    EXPECT_EQ(80, Look(bitmap).width);  // ...unless that is welcome
    // Anything else shows its icon, centred.
    ASSERT_EQ(S_OK, item(home_ + "/a/one.txt")->GetImage(TSize{40, 40}, 0, &bitmap));
    // Not passed to Look, which would delete the bitmap before its single pixels are read.
    auto icon = GdiFind<TGdiBitmap>(bitmap);
    // A 32-pixel icon in 40 leaves a margin of (40 - 32) / 2 = 4 on each side, so point (2, 2) is
    // outside it and (20, 12) inside.
    EXPECT_EQ(40, icon->Width());
    EXPECT_EQ(0xFFFFFFFFu, icon->Pixel(20, 12));  // the opaque page of the drawn text icon, 32 pixels centred
    EXPECT_EQ(0u, icon->Pixel(2, 2));             // outside it: clear, so what lies below shows
    DeleteObject(bitmap);
    EXPECT_EQ(E_FAIL, item(home_ + "/a/one.txt")->GetImage(TSize{40, 40}, SIIGBF_THUMBNAILONLY, &bitmap));
    ASSERT_EQ(S_OK, item(home_ + "/a/pic.png")->GetImage(TSize{32, 32}, SIIGBF_ICONONLY, &bitmap));
    // The height tells icon from thumbnail: the 40 by 20 picture scaled to 32 wide would be 16
    // high.
    EXPECT_EQ(32, Look(bitmap).height);
    EXPECT_EQ(E_INVALIDARG, item(home_ + "/a/pic.png")->GetImage(TSize{0, 32}, 0, &bitmap));
    // At 4 bytes a pixel this would need 40 GB, so the size has to be refused before anything is
    // allocated.
    EXPECT_EQ(E_INVALIDARG, item(home_ + "/a/pic.png")->GetImage(TSize{100000, 100000}, 0, &bitmap));
}

TEST_F(ShellThumbnails, ShellItemNamesAttributesAndOrder) {
    LPITEMIDLIST pidl = ILFromPath(home_ + "/a/one.txt");
    void* p = nullptr;
    ASSERT_EQ(S_OK, SHCreateItemFromIDList(pidl, IShellItem::IID, &p));
    ILFree(pidl);
    auto item = TInterfacePtr<IShellItem>::Adopt(static_cast<IShellItem*>(p));
    auto name = [](IShellItem* i, DWORD sigdn) {
        Char* text = nullptr;
        if (i->GetDisplayName(sigdn, &text) != S_OK) return std::string("(failed)");
        std::string out = StringToUtf8(text);
        CoTaskMemFree(text);
        return out;
    };
    EXPECT_EQ("one.txt", name(item.Get(), SIGDN_NORMALDISPLAY));
    EXPECT_EQ(home_ + "/a/one.txt", name(item.Get(), SIGDN_FILESYSPATH));
    EXPECT_EQ("(failed)", name(item.Get(), 0x12345));
    ULONG attributes = 0;
    // S_FALSE says that only some of the attributes asked for are set: the file is a stream but no
    // folder.
    EXPECT_EQ(S_FALSE, item->GetAttributes(SFGAO_FOLDER | SFGAO_STREAM, &attributes));
    EXPECT_EQ(SFGAO_STREAM, attributes);
    IShellItem* parent = nullptr;
    ASSERT_EQ(S_OK, item->GetParent(&parent));
    EXPECT_EQ(home_ + "/a", name(parent, SIGDN_FILESYSPATH));
    // Starts at a value that equality does not give, so the 0 expected below must have been
    // written by Compare.
    int order = 9;
    EXPECT_EQ(S_FALSE, parent->Compare(item.Get(), SICHINT_DISPLAY, &order));
    EXPECT_NE(0, order);
    EXPECT_EQ(S_OK, item->Compare(item.Get(), SICHINT_DISPLAY, &order));
    EXPECT_EQ(0, order);
    parent->_Release();
    // A list the allocator did not hand out, or one that runs past its block, is refused.
    std::vector<Byte> bad{8, 0, 4, 'a'};
    auto* raw = static_cast<Byte*>(CoTaskMemAlloc(bad.size()));
    std::memcpy(raw, bad.data(), bad.size());
    EXPECT_EQ(E_INVALIDARG, SHCreateItemFromIDList(reinterpret_cast<LPCITEMIDLIST>(raw), IShellItem::IID, &p));
    CoTaskMemFree(raw);
    // Well formed as an empty list, but it lies on the stack, so it is refused for where it comes
    // from and not for its content.
    Byte onStack[4] = {0, 0, 0, 0};
    EXPECT_EQ(E_INVALIDARG, SHCreateItemFromIDList(reinterpret_cast<LPCITEMIDLIST>(onStack), IShellItem::IID, &p));
}

}  // namespace
