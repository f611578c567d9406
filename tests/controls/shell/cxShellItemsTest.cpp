// Shell items (initialised, then fully updated), their detail texts and the detail columns of
// folders, over the folder tree on disk.
#include "ShellFolderAdapters.h"
#include "ShellTreeFixture.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

namespace {

// Checks shell items, their detail texts and the columns of folders against files and folders on
// disk. SetUp opens the tree's root once, and NewItem makes items from that folder and a child
// identifier. A new item knows its name and generic icons; CheckUpdate adds attributes, real icons
// and overlay. For detail texts, ProcessDetails first fills a column map from a folder, then
// FetchDetails uses that map to read an item's texts. Folder adapters that hide columns or refuse
// column texts drive the fallback paths, and the details tests share this fixture.
class ShellItemTest : public ShellTreeTest {
protected:
    void SetUp() override {
        folderPidl_ = TreePidl("");
        folder_ = FolderOf(folderPidl_);
        // A fatal failure here makes the test framework skip the test body, so the tests may use
        // folder_ without checking it.
        ASSERT_TRUE(folder_);
    }
    // Each call gives a fresh item that has not been updated. The item gets a plain pointer to the
    // folder, while folder_ holds the reference for the length of the test.
    std::unique_ptr<TcxShellItemInfo> NewItem(const std::string& name) {
        return std::make_unique<TcxShellItemInfo>(nullptr, ChildPidl(name), folderPidl_, folder_.Get());
    }
    // The icon the shell itself names for an item, used as the expected value. SHGFI_PIDL makes
    // the call read its first argument as an identifier list, hence the cast from a pointer that
    // is no path. AExtra adds flags such as SHGFI_OPENICON.
    static Integer SystemIconOf(LPCITEMIDLIST AFull, UINT AExtra = 0) {
        SHFILEINFOW info;
        SHGetFileInfoW(reinterpret_cast<const Char*>(AFull), 0, &info, sizeof info,
                       SHGFI_SYSICONINDEX | SHGFI_PIDL | AExtra);
        return info.iIcon;
    }

    PItemIDList folderPidl_ = nullptr;
    TInterfacePtr<IShellFolder> folder_;
};

// Only the constructor has run here. A link to a folder already counts as a folder, while a
// dangling link is shown as a file.
TEST_F(ShellItemTest, ANewItemHasItsNameAndGenericIconsOnly) {
    struct Case {
        const char* name;
        const Char* display;
        bool isFolder;
    } cases[] = {{"plain.txt", u"plain.txt", false},
                 {"sub", u"sub", true},
                 {"with space \xC3\xA9.txt", u"with space \u00E9.txt", false},
                 {"link-dir", u"link-dir", true},
                 {"dangling", u"dangling", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = NewItem(c.name);
        EXPECT_TRUE(item->Initialized());
        EXPECT_FALSE(item->Updated());
        EXPECT_EQ(c.display, item->Name());
        EXPECT_EQ(c.isFolder, item->IsFolder());
        // Until CheckSubitems looks, a folder is taken to have children and a file to have none,
        // so this follows IsFolder.
        EXPECT_EQ(c.isFolder, item->HasSubfolder());
        EXPECT_EQ(c.isFolder ? GenericFolderIconIndex() : GenericFileIconIndex(), item->IconIndex());
        EXPECT_EQ(c.isFolder ? GenericOpenFolderIconIndex() : GenericFileIconIndex(), item->OpenIconIndex());
        // -1 stands for no overlay; links get theirs only with the full update.
        EXPECT_EQ(-1, item->OverlayIndex());
        EXPECT_FALSE(item->HasThumbnail());
        EXPECT_FALSE(item->IsGhosted());
        EXPECT_EQ(Utf8ToString(ShellTree::Path(c.name)), item->Folder()->PathName());
        EXPECT_TRUE(PidlEqual(TreePidl(c.name), item->FullPIDL()));
        EXPECT_EQ(-1, item->ItemIndex());
    }
}

// The broken links, "dangling" and "loop-a", must come through the update too: they are still
// file-system links with overlay 0, but no drop targets. "link-dir" is both a link and a drop
// target.
TEST_F(ShellItemTest, AFullUpdateBringsAttributesIconsAndOverlay) {
    struct Case {
        const char* name;
        bool ghosted, link, dropTarget;
        Integer overlay;
    } cases[] = {{"plain.txt", false, false, false, -1}, {".hidden", true, false, false, -1},
                 {".hiddendir", true, false, true, -1}, {"sub", false, false, true, -1},
                 {"link-file", false, true, false, 0},  {"link-dir", false, true, true, 0},
                 {"readonly.txt", false, false, false, -1}, {"dangling", false, true, false, 0},
                 {"loop-a", false, true, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new item for each row, so that Updated() can only come from this row's CheckUpdate.
        auto item = NewItem(c.name);
        item->CheckUpdate(folder_.Get(), folderPidl_);
        EXPECT_TRUE(item->Updated());
        EXPECT_TRUE(item->IsFilesystem());
        EXPECT_EQ(c.ghosted, item->IsGhosted());
        EXPECT_EQ(c.link, item->IsLink());
        EXPECT_EQ(c.dropTarget, item->IsDropTarget());
        EXPECT_TRUE(item->CanRename());
        EXPECT_FALSE(item->IsShare());
        EXPECT_FALSE(item->IsRemovable());
        EXPECT_EQ(c.overlay, item->OverlayIndex());
        EXPECT_EQ(c.overlay, item->GetOverlayIndex());
        // Compared with the shell's answer rather than with fixed numbers, as an index into the
        // system image list has no fixed value.
        EXPECT_EQ(SystemIconOf(item->FullPIDL()), item->IconIndex());
        // Only folders have an open icon of their own. For a file no extra flag is passed, so both
        // indexes must be the same.
        EXPECT_EQ(SystemIconOf(item->FullPIDL(), item->IsFolder() ? SHGFI_OPENICON : 0), item->OpenIconIndex());
    }
}

// The constructor accepts a null identifier and leaves the name empty; it is CheckUpdate that
// refuses such an item.
TEST_F(ShellItemTest, AnItemWithoutIdentifierCannotBeUpdated) {
    TcxShellItemInfo item(nullptr, nullptr, folderPidl_, folder_.Get());
    EXPECT_EQ(u"", item.Name());
    try {
        item.CheckUpdate(folder_.Get(), folderPidl_);
        // Reached only when CheckUpdate returns normally. FAIL leaves the test by returning, so
        // the handler below does not catch it.
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        // Only the start of the message is compared, so text may follow it.
        EXPECT_TRUE(StartsStr(u"Item object not initialized", e.Message())) << StringToUtf8(e.Message());
    }
    EXPECT_FALSE(item.Updated());
}

TEST_F(ShellItemTest, ARenamedItemTakesItsNewNameAndPath) {
    // A file of the test's own, so that the rename leaves the tree's other files alone; it is
    // removed at the end under its new name.
    ShellTree::Write(ShellTree::Path("before.txt"), "b");
    auto item = NewItem("before.txt");
    item->CheckUpdate(folder_.Get(), folderPidl_);
    PItemIDList renamed = nullptr;
    // SetNameOf renames the file and returns a new identifier that belongs to the caller, which is
    // why it goes to Keep.
    ASSERT_EQ(S_OK, folder_->SetNameOf(nullptr, item->pidl(), u"after.txt", SHGDN_INFOLDER, &renamed));
    Keep(renamed);
    // Set beforehand so that the false expected below proves that SetNewPidl clears the flag.
    item->SetProcessed(true);
    item->SetNewPidl(folder_.Get(), folderPidl_, renamed);
    EXPECT_EQ(u"after.txt", item->Name());
    // The new identifier clears Processed but leaves the item updated, with no further
    // CheckUpdate.
    EXPECT_TRUE(item->Updated());
    EXPECT_FALSE(item->Processed());
    EXPECT_TRUE(PidlEqual(TreePidl("after.txt"), item->FullPIDL()));
    EXPECT_EQ(Utf8ToString(ShellTree::Path("after.txt")), item->Folder()->PathName());
    EXPECT_EQ(u"after.txt", item->Folder()->DisplayName());
    item->SetNewPidl(folder_.Get(), folderPidl_, nullptr);  // ignored
    EXPECT_EQ(u"after.txt", item->Name());
    std::filesystem::remove(ShellTree::Path("after.txt"));
}

// The folder holds files only, so the answer depends on the flags: nothing matches folders alone,
// and something matches once files count. The last step shows that an earlier "no" is replaced by
// a later check.
TEST_F(ShellItemTest, SubitemsFollowTheEnumerationFlags) {
    auto item = NewItem("onlyfiles");
    EXPECT_TRUE(item->HasSubfolder());
    item->CheckSubitems(folder_.Get(), SHCONTF_FOLDERS);
    EXPECT_FALSE(item->HasSubfolder());
    item->CheckSubitems(folder_.Get(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    EXPECT_TRUE(item->HasSubfolder());
}

// Having been asked and having a picture are separate states: afterwards the item counts as
// updated although it has no thumbnail.
TEST_F(ShellItemTest, ThumbnailsComeFromTheProducer) {
    auto item = NewItem("plain.txt");
    item->UpdateThumbnail();
    EXPECT_TRUE(item->ThumbnailUpdated());
    EXPECT_FALSE(item->HasThumbnail());
}

// ---- Details

TEST(ShellFileSizeTextTest, KilobytesRoundedUpInGroups) {
    // Sizes round up to whole kilobytes, so 1025 bytes give 2 KB, and a negative size gives 0. The
    // number is grouped in threes and padded on the left to 11 characters: "1 234" gets six
    // spaces. A number beyond nine digits widens the text, its first group taking the extra digit.
    struct Case {
        Int64 bytes;
        const Char* text;
    } cases[] = {{0, u"          0 KB"},
                 {1, u"          1 KB"},
                 {1024, u"          1 KB"},
                 {1025, u"          2 KB"},
                 {1234 * 1024LL, u"      1 234 KB"},
                 {999999999 * 1024LL, u"999 999 999 KB"},
                 {1234567890 * 1024LL, u"1234 567 890 KB"},
                 {-5, u"          0 KB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.text, ShellFileSizeText(c.bytes));
    }
}

// Adds nothing to the fixture; it gives the detail tests a suite name of their own.
class ShellDetailsTest : public ShellItemTest {};

// The extension's key names a class and the class's key holds the description. A name without an
// extension, or with an unknown one, gives an empty text.
TEST_F(ShellDetailsTest, TypeDescriptionsComeFromTheClassesRoot) {
    EXPECT_EQ(u"plain text", ShellFileTypeDescription(u"/x/notes.txt"));
    EXPECT_EQ(u"", ShellFileTypeDescription(u"/x/noextension"));
    EXPECT_EQ(u"", ShellFileTypeDescription(u"/x/unknown.zzz"));
    // The user's own classes come before the desktop's types.
    {
        // The block ends the life of this registry object before the description is read again.
        TRegistry user;
        ASSERT_TRUE(user.OpenKey(u"\\Software\\Classes\\.txt", true));
        user.WriteString(u"", u"notes.class");
        ASSERT_TRUE(user.OpenKey(u"\\Software\\Classes\\notes.class", true));
        user.WriteString(u"", u"Notes of the user");
    }
    EXPECT_EQ(u"Notes of the user", ShellFileTypeDescription(u"/x/notes.txt"));
    TRegistry cleanup;
    // Both keys must go, or later tests that expect "plain text" for a .txt file would get the
    // user's description.
    cleanup.DeleteKey(u"\\Software\\Classes\\.txt");
    cleanup.DeleteKey(u"\\Software\\Classes\\notes.class");
    // The old text is back at once, so an earlier answer is not kept after the keys change.
    EXPECT_EQ(u"plain text", ShellFileTypeDescription(u"/x/notes.txt"));
}

TEST_F(ShellDetailsTest, FileSystemDetailsOfFilesOnDisk) {
    TStringList details;
    ASSERT_TRUE(GetFileSystemDetails(Utf8ToString(ShellTree::Path("kb.txt")), &details));
    // Size, type and modified time, in that order; the name is not among them.
    ASSERT_EQ(3, details.Count());
    EXPECT_EQ(u"          2 KB", details.Strings(0));
    EXPECT_EQ(u"plain text", details.Strings(1));
    EXPECT_FALSE(details.Strings(2).empty());

    // A time before 1980 leaves "Modified" empty rather than showing 1899.
    details.Clear();
    ASSERT_TRUE(GetFileSystemDetails(Utf8ToString(ShellTree::Path("old.txt")), &details));
    ASSERT_EQ(3, details.Count());
    EXPECT_EQ(u"", details.Strings(2));

    details.Clear();
    // A missing file gives false and adds no text. The list was cleared just before, so the count
    // of 0 shows it.
    EXPECT_FALSE(GetFileSystemDetails(Utf8ToString(ShellTree::Path("missing.txt")), &details));
    EXPECT_EQ(0, details.Count());
}

TEST_F(ShellDetailsTest, ColumnsOfAFolderWithColumnDetails) {
    TcxShellDetails details;
    // The first argument is the width of one character in pixels; the widths below are multiples
    // of it.
    details.ProcessDetails(7, folder_.Get(), true);
    ASSERT_EQ(4, details.Count());
    const Char* titles[] = {u"Name", u"Size", u"Type", u"Date modified"};
    TInterfacePtr<IShellFolder2> folder2;
    ASSERT_TRUE(Supports<IShellFolder2>(folder_.Get(), folder2));
    for (Integer i = 0; i < details.Count(); ++i) {
        SCOPED_TRACE(i);
        SHELLDETAILS column;
        // The folder is asked again directly, so that the expected width comes from its own answer
        // and not from a table.
        ASSERT_EQ(S_OK, folder2->GetDetailsOf(nullptr, static_cast<UINT>(i), &column));
        StrRetToText(column.str, nullptr);
        EXPECT_EQ(titles[i], details.Items(i)->Text);
        EXPECT_EQ(i, details.Items(i)->ID);
        // The folder counts in characters and the list in pixels: a column of 30 characters would
        // be 210 wide at 7 pixels each.
        EXPECT_EQ(column.cxChar * 7, details.Items(i)->Width);
        EXPECT_EQ(i == 1 ? taRightJustify : taLeftJustify, details.Items(i)->Alignment);
    }
}

TEST_F(ShellDetailsTest, BuiltInColumnsOfFoldersWithoutColumnDetails) {
    auto plain = TInterfacePtr<IShellFolder>(new TFolderWithoutColumns(folder_.Get()));
    TInterfacePtr<IShellDetails> older;
    // Neither an item of the folder nor, with a null identifier, the folder itself offers the
    // older details interface, so the built-in columns are what remains.
    EXPECT_EQ(E_NOINTERFACE, GetShellDetailsObject(plain.Get(), ChildPidl("plain.txt"), older));
    EXPECT_EQ(E_NOINTERFACE, GetShellDetailsObject(plain.Get(), nullptr, older));
    EXPECT_FALSE(older);
    TcxShellDetails details;
    details.ProcessDetails(8, plain.Get(), true);
    struct Expected {
        const Char* text;
        Integer width;
        TAlignment alignment;
    } expected[] = {{u"Name", 200, taLeftJustify}, {u"Size", 80, taRightJustify},
                    {u"Type", 80, taLeftJustify}, {u"Modified", 112, taLeftJustify}};
    ASSERT_EQ(4, details.Count());
    for (Integer i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].text, details.Items(i)->Text);
        EXPECT_EQ(expected[i].width, details.Items(i)->Width);
        EXPECT_EQ(expected[i].alignment, details.Items(i)->Alignment);
        EXPECT_EQ(i, details.Items(i)->ID);
    }
    // Without the details flag only the name column is left. The count falls from four to one, so
    // each call replaces the columns of the one before.
    details.ProcessDetails(8, plain.Get(), false);
    ASSERT_EQ(1, details.Count());
    EXPECT_EQ(u"Name", details.Items(0)->Text);
    details.Remove(details.Items(0));
    EXPECT_EQ(0, details.Count());
}

TEST_F(ShellDetailsTest, ItemDetailsFromTheFolderOrFromTheFile) {
    TcxShellDetails map;
    map.ProcessDetails(1, folder_.Get(), true);
    auto item = NewItem("kb.txt");
    item->FetchDetails(nullptr, folder_.Get(), &map);
    // Four columns less the name, so text i belongs to column i + 1.
    ASSERT_EQ(3, item->Details()->Count());  // the name column has none
    // The folder's own text has no padding, unlike the text built from the file further down. The
    // difference shows which source was used.
    EXPECT_EQ(u"2 KB", item->Details()->Strings(0));
    EXPECT_EQ(u"plain text", item->Details()->Strings(1));

    // Without column details, a file-system item's texts come from the file itself.
    auto plain = TInterfacePtr<IShellFolder>(new TFolderWithoutColumns(folder_.Get()));
    TcxShellDetails builtIn;
    builtIn.ProcessDetails(1, plain.Get(), true);
    struct Case {
        const char* name;
        const Char* size;
        bool modified;
    } cases[] = {{"kb.txt", u"          2 KB", true}, {"old.txt", u"          1 KB", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = NewItem(c.name);
        // Needed before FetchDetails: this update is what marks the item as one of the file
        // system.
        file->CheckUpdate(plain.Get(), folderPidl_);
        file->FetchDetails(nullptr, plain.Get(), &builtIn);
        ASSERT_EQ(3, file->Details()->Count());
        EXPECT_EQ(c.size, file->Details()->Strings(0));
        EXPECT_EQ(u"plain text", file->Details()->Strings(1));
        EXPECT_EQ(c.modified, !file->Details()->Strings(2).empty());
    }
    // An item not updated yet is not known to be in the file system: no texts.
    auto fresh = NewItem("kb.txt");
    fresh->FetchDetails(nullptr, plain.Get(), &builtIn);
    EXPECT_EQ(0, fresh->Details()->Count());
}

// A folder that refuses an item's column text still gives the value by the column's key.
TEST_F(ShellDetailsTest, ItemDetailsByKeyWhenTheFolderGivesNoText) {
    TInterfacePtr<IShellFolder2> real;
    ASSERT_TRUE(Supports<IShellFolder2>(folder_.Get(), real));
    auto byKey = TInterfacePtr<IShellFolder2>(new TFolderWithValuesByKeyOnly(real.Get()));
    TcxShellDetails map;
    map.ProcessDetails(1, byKey.Get(), true);
    for (const char* name : {"kb.txt", "old.txt", "sub"}) {
        SCOPED_TRACE(name);
        auto direct = NewItem(name);
        // The expected texts, from the real folder with the same map, so that the two items differ
        // only in the folder asked.
        direct->FetchDetails(nullptr, folder_.Get(), &map);
        auto item = NewItem(name);
        item->FetchDetails(nullptr, byKey.Get(), &map);
        ASSERT_EQ(3, item->Details()->Count());
        for (Integer i = 0; i < 3; ++i) EXPECT_EQ(direct->Details()->Strings(i), item->Details()->Strings(i));
    }
    // The comparisons above would also hold if both sides were empty, so one real value is pinned
    // here.
    EXPECT_EQ(u"2 KB", [&] {
        auto kb = NewItem("kb.txt");
        kb->FetchDetails(nullptr, byKey.Get(), &map);
        return kb->Details()->Strings(0);
    }());
}

}  // namespace
