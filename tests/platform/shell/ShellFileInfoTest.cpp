/*
 * Checks how a file's name leads to a type, and the type to a description, a registry key and an
 * icon, then how SHGetFileInfoW, the folder's type column and the system image lists answer from
 * these. The icon index ties the later tests together: ShellIconIndexOfType gives it, iIcon
 * carries it, and the image lists of all sizes keep the same icon at that place. Indexes 0, 1 and
 * 2 are the generic file, the closed folder and the open folder. The choice between drawn icons
 * and theme pictures is shared state, so a test makes it before it takes list handles.
 */
#include "ShellSandbox.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShellFolder.h"
#include "platform/win/Icons.h"
#include "platform/win/Modules.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ShellTypes : public ShellSandbox {};

// Where several patterns fit a name, weight decides before length: x.low goes to the heavier
// pattern, and a.tar.gz to the longer one rather than to the one for a.gz. A name that no pattern
// fits gets application/octet-stream, so the answer is not empty.
TEST_F(ShellTypes, NamesFindTheirTypeByWeightLengthAndCase) {
    struct TCase {
        const char* name;
        const char* type;
    } cases[] = {
        {"notes.txt", "text/plain"},
        {"NOTES.TXT", "text/plain"},                          // patterns ignore case unless marked
        {"a.tar.gz", "application/x-compressed-tar"},         // the longer pattern wins
        {"a.gz", "application/gzip"},
        {"Makefile", "text/x-makefile"},                      // a literal name, any case
        {"README.md", "text/x-readme"},                       // a pattern that is no suffix
        {"main.c", "text/x-c"},
        {"main.C", "text/x-c++"},                             // case-sensitive patterns keep apart
        {"x.low", "text/x-high"},                             // the heavier pattern wins
        {"x.bad", "application/octet-stream"},                // its line had no valid type
        {"archive", "application/octet-stream"},
        {".txt", "text/plain"},
    };
    auto db = MimeDatabase();
    for (const auto& c : cases) EXPECT_EQ(c.type, db->TypeOfName(c.name)) << c.name;
    // The order matters to whoever looks for a picture: the type's own name comes first, with its
    // slash turned into a dash, then the generic one. The generic name cannot be worked out from
    // the media part alone, as the archive below shows with package-x-generic.
    EXPECT_EQ((std::vector<std::string>{"text-plain", "text-x-generic"}), db->IconNames("text/plain"));
    EXPECT_EQ((std::vector<std::string>{"application-x-compressed-tar", "package-x-generic"}),
              db->IconNames("application/x-compressed-tar"));
}

TEST_F(ShellTypes, DescriptionsAreTheUnlocalisedCommentAndNeverLeaveTheDatabase) {
    auto db = MimeDatabase();
    EXPECT_EQ(u"plain text & more", db->Description("text/plain"));
    EXPECT_EQ(u"", db->Description("text/x-c"));  // no file for it
    // The file really exists, so a name that climbed out of the database would return "outside";
    // without it a missing file would give the same empty answer as a refusal.
    Write(home_ + "/share/secret.xml", "<comment>outside</comment>");
    // A type name has exactly one slash with text on both sides. These climb with dots, have no
    // slash, begin with one or have two.
    for (const char* bad : {"../secret", "mime/../../secret", "plain", "/secret", "a/b/c"})
        EXPECT_EQ(u"", db->Description(bad)) << bad;
    EXPECT_EQ("a<b", ParseMimeComment("<comment>a&lt;b</comment>"));
    // The reference is a code point, not a byte: U+00F1 comes out as the two UTF-8 bytes C3 B1.
    EXPECT_EQ("\xC3\xB1", ParseMimeComment("<comment>&#xF1;</comment>"));
    // An unknown entity stays as it was written, while the reference to a surrogate half is
    // dropped, since UTF-8 cannot encode one.
    EXPECT_EQ("&bogus;", ParseMimeComment("<comment>&bogus;&#xD800;</comment>"));  // no surrogate halves
    EXPECT_EQ("", ParseMimeComment("<comment>never closed"));
}

// An extension's default value is its type, and the type's own key has the description as default,
// so a caller gets from .txt to the text in two reads. Creating and deleting keys are both refused
// with ERROR_ACCESS_DENIED.
TEST_F(ShellTypes, ClassesRootIsAReadOnlyViewOfTheDatabase) {
    auto read = [](const Char* key, const Char* value) -> std::optional<String> {
        HKEY k = 0;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
        Char buffer[256] = {};
        // The size goes in as bytes, not as Chars. The buffer starts zeroed, so a short value is
        // terminated whatever the call writes after it.
        DWORD size = sizeof buffer, type = 0;
        LONG r = RegQueryValueEx(k, value, nullptr, &type, reinterpret_cast<Byte*>(buffer), &size);
        RegCloseKey(k);
        if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
        return String(buffer);
    };
    EXPECT_EQ(u"text/plain", read(u".txt", nullptr));
    EXPECT_EQ(u"text/plain", read(u".TXT", u"Content Type"));
    EXPECT_EQ(u"plain text & more", read(u"text/plain", nullptr));
    EXPECT_EQ(u"text/x-high", read(u".low", nullptr));
    EXPECT_EQ(u"folder", read(u"inode/directory", nullptr));
    EXPECT_EQ(std::nullopt, read(u".gz.tar", nullptr));
    EXPECT_EQ(std::nullopt, read(u"", nullptr));  // no default for names without extension
    HKEY created = 0;
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              RegCreateKeyEx(HKEY_CLASSES_ROOT, u".new", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_CLASSES_ROOT, u"text/plain"));
}

TEST(ShellMimeParsers, MalformedLinesAreSkipped) {
    // A line reads weight:type:pattern, with flags after a further colon. Of these eight, the
    // first and the last are kept; the others have an empty weight, a weight of 5000, a type
    // without a slash, an empty pattern, the __NOGLOBS__ marker and a weight that is not a number.
    // The last line ends in \r\n, and its cs flag must be recognised all the same.
    auto globs = ParseMimeGlobs("50:a/b:*.x\n:a/b:*.y\n5000:a/b:*.z\n50:ab:*.w\n50:a/b:\n50:a/b:__NOGLOBS__\nx5:a/b:*.v\n"
                                "10:c/d:*.U:cs\r\n");
    ASSERT_EQ(2u, globs.size());
    EXPECT_EQ("*.x", globs[0].pattern);
    EXPECT_EQ("*.U", globs[1].pattern);
    EXPECT_TRUE(globs[1].caseSensitive);
    EXPECT_EQ(10, globs[1].weight);
}

// --- file information ---------------------------------------------------------------------

class ShellFileInfo : public ShellSandbox {
protected:
    void SetUp() override {
        ShellSandbox::SetUp();
        std::filesystem::create_directories(home_ + "/work/sub");
        Write(home_ + "/work/read me.txt", "hello");
        // The content is no picture on purpose: the later answer "PNG image" has to come from the
        // name.
        Write(home_ + "/work/pic.png", "not really");
        Write(home_ + "/work/blob", "x");
        // The target is an absolute path to a regular file, so the link resolves and is not a link
        // to a folder.
        ASSERT_EQ(0, ::symlink((home_ + "/work/blob").c_str(), (home_ + "/work/link").c_str()));
    }
    // Gives an absolute path, which the calls need: SHGetFileInfoW answers 0 for a relative name.
    String P(const std::string& relative) { return Utf8ToString(home_ + "/work/" + relative); }
};

TEST_F(ShellFileInfo, FlagTable) {
    // Drawn icons make the indexes independent of any theme. The switch comes before the handles
    // are taken, because the rows compare answers with these very handles.
    SetShellBuiltInIcons(true);
    HIMAGELIST small = ShellSystemImageList(SHIL_SMALL), large = ShellSystemImageList(SHIL_LARGE);
    struct TCase {
        std::string path;
        // Used in the rows with SHGFI_USEFILEATTRIBUTES, where it tells a file from a folder that
        // is not on the disk.
        DWORD attributes;
        UINT flags;
        // With SHGFI_SYSICONINDEX the answer is the handle of the image list itself, the small one
        // with SHGFI_SMALLICON and otherwise the large one.
        DWORD_PTR answer;  // 1 for "nonzero", else the exact answer
        const char16_t* displayName;
        const char16_t* typeName;
        // -1 stands for the index of text/plain, which is known only at run time; other values are
        // compared as they are.
        int icon;  // -2: not asked for
    } cases[] = {
        {"read me.txt", 0, SHGFI_DISPLAYNAME | SHGFI_TYPENAME, 1, u"read me.txt", u"plain text & more", -2},
        {"sub", 0, SHGFI_DISPLAYNAME | SHGFI_TYPENAME, 1, u"sub", u"folder", -2},
        {"blob", 0, SHGFI_TYPENAME, 1, u"", u"application/octet-stream", -2},
        {"sub", 0, SHGFI_SYSICONINDEX | SHGFI_SMALLICON, DWORD_PTR(small), u"", u"", 1},
        {"sub", 0, SHGFI_SYSICONINDEX | SHGFI_OPENICON, DWORD_PTR(large), u"", u"", 2},
        {"read me.txt", 0, SHGFI_SYSICONINDEX | SHGFI_OPENICON, DWORD_PTR(large), u"", u"", -1},
        // Not on disk: the name and the attributes given decide.
        {"none.txt", FILE_ATTRIBUTE_NORMAL, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME,
         DWORD_PTR(large), u"", u"plain text & more", -1},
        {"none", FILE_ATTRIBUTE_DIRECTORY, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_OPENICON,
         DWORD_PTR(large), u"", u"", 2},
        {"none.txt", 0, SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME, 0, u"", u"", -2},
    };
    int textIndex = ShellIconIndexOfType("text/plain", false);
    // Keeps the text icon apart from the fixed indexes 1 and 2 in the table, so a row cannot pass
    // with the wrong icon.
    EXPECT_GT(textIndex, 3);
    for (const auto& c : cases) {
        SHFILEINFOW info;
        DWORD_PTR answer = SHGetFileInfoW(P(c.path).c_str(), c.attributes, &info, sizeof info, c.flags);
        SCOPED_TRACE(c.path + " " + std::to_string(c.flags));
        if (c.answer == 1) EXPECT_NE(0u, answer);
        else EXPECT_EQ(c.answer, answer);
        // After a zero answer the buffer's contents are not part of what is tested.
        if (!answer) continue;
        // A field that was not asked for must be empty: the blob row asks for the type name alone
        // and expects no display name.
        EXPECT_EQ(String(c.displayName), String(info.szDisplayName));
        EXPECT_EQ(String(c.typeName), String(info.szTypeName));
        if (c.icon != -2) {
            EXPECT_EQ(c.icon == -1 ? textIndex : c.icon, info.iIcon);
        }
    }
}

TEST_F(ShellFileInfo, AttributesOnlyThoseAskedForAndListsAsWellAsPaths) {
    SHFILEINFOW info;
    // dwAttributes works both ways with SHGFI_ATTR_SPECIFIED: it names the attributes wanted and
    // comes back with those that hold. Of folder and link, "sub" keeps only the folder bit.
    info.dwAttributes = SFGAO_FOLDER | SFGAO_LINK;
    ASSERT_NE(0u, SHGetFileInfoW(P("sub").c_str(), 0, &info, sizeof info, SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED));
    EXPECT_EQ(SFGAO_FOLDER, info.dwAttributes);
    // The call above overwrote the request, so it has to be filled in again.
    info.dwAttributes = SFGAO_FOLDER | SFGAO_LINK;
    ASSERT_NE(0u, SHGetFileInfoW(P("link").c_str(), 0, &info, sizeof info, SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED));
    EXPECT_EQ(SFGAO_LINK, info.dwAttributes);
    ASSERT_NE(0u, SHGetFileInfoW(P("read me.txt").c_str(), 0, &info, sizeof info, SHGFI_ATTRIBUTES));
    // Without SHGFI_ATTR_SPECIFIED other attributes may come back too, so the test looks at three
    // bits. SFGAO_FOLDER is among them to show that it is clear for a file.
    EXPECT_EQ(ULONG(SFGAO_FILESYSTEM | SFGAO_STREAM), info.dwAttributes & (SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_FOLDER));

    LPITEMIDLIST pidl = ILFromPath(home_ + "/work/pic.png");
    SHFILEINFOW byList;
    // With SHGFI_PIDL the path parameter carries an item list, hence the cast. The list remains
    // the caller's and is freed below.
    ASSERT_NE(0u, SHGetFileInfoW(reinterpret_cast<const Char*>(pidl), 0, &byList, sizeof byList,
                                 SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_SYSICONINDEX));
    EXPECT_EQ(u"pic.png", String(byList.szDisplayName));
    EXPECT_EQ(u"PNG image", String(byList.szTypeName));
    EXPECT_EQ(ShellIconIndexOfType("image/png", false), byList.iIcon);
    ILFree(pidl);

    // The desktop (the empty list) and a drive-letter path, which names the file system's root.
    LPITEMIDLIST empty = BuildIdList({});
    ASSERT_NE(0u, SHGetFileInfoW(reinterpret_cast<const Char*>(empty), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME));
    EXPECT_EQ(u"Desktop", String(info.szDisplayName));
    ILFree(empty);
    EXPECT_EQ(reinterpret_cast<DWORD_PTR>(ShellSystemImageList(SHIL_SMALL)),
              SHGetFileInfoW(u"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    EXPECT_EQ(1, info.iIcon);
    // Without a buffer the list handle is all there is to answer.
    EXPECT_EQ(reinterpret_cast<DWORD_PTR>(ShellSystemImageList(SHIL_LARGE)),
              SHGetFileInfoW(u"C:\\", 0, nullptr, 0, SHGFI_SYSICONINDEX));
}

TEST_F(ShellFileInfo, TheFoldersTypeColumnShowsTheSameTypeNames) {
    LPITEMIDLIST work = ILFromPath(home_ + "/work");
    IShellFolder2* folder = nullptr;
    ASSERT_EQ(S_OK, ShellFolderOf(work, &folder));
    // The folder object must work without the list it was made from, so the list is freed before
    // the first use.
    ILFree(work);
    for (auto [name, type] : {std::pair{u"read me.txt", u"plain text & more"}, std::pair{u"sub", u"folder"},
                              std::pair{u"blob", u"application/octet-stream"}}) {
        LPITEMIDLIST child = nullptr;
        ASSERT_EQ(S_OK, folder->ParseDisplayName(nullptr, nullptr, name, nullptr, &child, nullptr));
        SHELLDETAILS details;
        // Column 2 is the type. The string in details is allocated for the caller, who frees it
        // with CoTaskMemFree, apart from the child list.
        ASSERT_EQ(S_OK, folder->GetDetailsOf(child, 2, &details));
        EXPECT_EQ(String(type), String(details.str.pOleStr));
        CoTaskMemFree(details.str.pOleStr);
        ILFree(child);
    }
    DWORD state = 0;
    EXPECT_EQ(S_OK, folder->GetDefaultColumnState(1, &state));
    EXPECT_EQ(SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT, state);
    // Column 4 is out of range and must be refused, not answered with a default state.
    EXPECT_EQ(E_INVALIDARG, folder->GetDefaultColumnState(4, &state));
    folder->_Release();
}

TEST_F(ShellFileInfo, IconsAndTheLinkOverlay) {
    SetShellBuiltInIcons(true);
    // Each icon that SHGFI_ICON hands out belongs to the caller. The count is compared at the end,
    // so an icon left behind by a call or by this test shows up.
    std::size_t iconsBefore = IconCount();
    SHFILEINFOW info;
    ASSERT_NE(0u, SHGetFileInfoW(P("link").c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_OVERLAYINDEX | SHGFI_SMALLICON));
    ASSERT_NE(nullptr, info.hIcon);
    // SHGFI_OVERLAYINDEX packs two numbers into iIcon: the overlay in the top 8 bits and the icon
    // index in the low 24. Overlay 1 on icon 5 would read 0x01000005.
    EXPECT_EQ(ShellLinkOverlay, info.iIcon >> 24);
    EXPECT_EQ(0, info.iIcon & 0xFFFFFF);  // a file of unknown type: the generic file
    ICONINFO icon;
    // GetIconInfo makes two bitmaps for the caller, so both are deleted here, separately from the
    // icon.
    ASSERT_TRUE(GetIconInfo(info.hIcon, &icon));
    EXPECT_EQ(16, GdiFind<TGdiBitmap>(icon.hbmColor)->Width());
    DeleteObject(icon.hbmColor);
    DeleteObject(icon.hbmMask);
    EXPECT_TRUE(DestroyIcon(info.hIcon));
    EXPECT_FALSE(DestroyIcon(info.hIcon));
    // The link's own icon shows the overlay when asked to: the drawn arrow in its corner.
    auto pixel = [](HICON icon, int x, int y) {
        ICONINFO i;
        GetIconInfo(icon, &i);
        // The top byte is masked off so that only the colour is compared.
        DWORD p = GdiFind<TGdiBitmap>(i.hbmColor)->Pixel(x, y) & 0xFFFFFF;
        DeleteObject(i.hbmColor);
        DeleteObject(i.hbmMask);
        return p;
    };
    SHFILEINFOW plain, overlaid;
    ASSERT_NE(0u, SHGetFileInfoW(P("link").c_str(), 0, &plain, sizeof plain, SHGFI_ICON | SHGFI_SMALLICON));
    ASSERT_NE(0u, SHGetFileInfoW(P("link").c_str(), 0, &overlaid, sizeof overlaid, SHGFI_ICON | SHGFI_SMALLICON | SHGFI_LINKOVERLAY));
    // In a 16 by 16 icon this point lies at the lower left, inside the arrow. The plain icon must
    // differ at the same point, which shows that the colour comes from the overlay and not from
    // the picture below it.
    EXPECT_EQ(0x0000C0u, pixel(overlaid.hIcon, 3, 11));
    EXPECT_NE(0x0000C0u, pixel(plain.hIcon, 3, 11));
    DestroyIcon(plain.hIcon);
    DestroyIcon(overlaid.hIcon);
    ASSERT_NE(0u, SHGetFileInfoW(P("blob").c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_OVERLAYINDEX));
    EXPECT_EQ(0, info.iIcon >> 24);
    EXPECT_TRUE(DestroyIcon(info.hIcon));
    EXPECT_EQ(iconsBefore, IconCount());
}

TEST_F(ShellFileInfo, BadInputAnswersZeroAndReadsNothingPastTheEnd) {
    SHFILEINFOW info;
    // A buffer one byte short of the structure is refused, not filled in part.
    EXPECT_EQ(0u, SHGetFileInfoW(P("read me.txt").c_str(), 0, &info, sizeof info - 1, SHGFI_DISPLAYNAME));
    EXPECT_EQ(0u, SHGetFileInfoW(P("read me.txt").c_str(), 0, nullptr, 0, SHGFI_DISPLAYNAME));
    EXPECT_EQ(0u, SHGetFileInfoW(P("gone").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME));
    EXPECT_EQ(0u, SHGetFileInfoW(u"relative.txt", 0, &info, sizeof info, SHGFI_DISPLAYNAME));
    EXPECT_EQ(0u, SHGetFileInfoW(nullptr, 0, &info, sizeof info, SHGFI_DISPLAYNAME));
    // A list whose item claims more bytes than its block holds.
    for (std::vector<Byte> bytes : {std::vector<Byte>{40, 0, 4, 'a'}, std::vector<Byte>{1, 0}, std::vector<Byte>{5, 0, 4, 'a', 'b'}}) {
        // The block is exactly as long as the bytes given. The first list claims an item of 40
        // bytes in a block of 4; the second claims 1 byte, less than the two-byte size field
        // itself; the third has an item of 5 bytes that fits, but no room for the ending zero size
        // after it.
        auto* raw = static_cast<Byte*>(CoTaskMemAlloc(bytes.size()));
        std::memcpy(raw, bytes.data(), bytes.size());
        EXPECT_EQ(0u, SHGetFileInfoW(reinterpret_cast<const Char*>(raw), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME));
        CoTaskMemFree(raw);
    }
}

// --- the system image lists ----------------------------------------------------------------------

class SystemImageLists : public ShellSandbox {};

TEST_F(SystemImageLists, EverySizeHoldsTheSameIconsAndTheObjectIsTheHandle) {
    SetShellBuiltInIcons(true);
    struct TCase {
        int shil;
        int size;
    } cases[] = {{SHIL_SMALL, 16}, {SHIL_SYSSMALL, 16}, {SHIL_LARGE, 32}, {SHIL_EXTRALARGE, 48}, {SHIL_JUMBO, 256}};
    // The extra large and jumbo lists must take over the indexes given out here, although they are
    // made afterwards.
    int pngIndex = ShellIconIndexOfType("image/png", false);  // before the larger lists exist
    EXPECT_EQ(pngIndex, ShellIconIndexOfType("image/jpeg", false));  // one drawn picture, one index
    int tarIndex = ShellIconIndexOfType("application/x-compressed-tar", false);
    for (const auto& c : cases) {
        IImageList* list = nullptr;
        ASSERT_EQ(S_OK, SHGetImageList(c.shil, IImageList::IID, reinterpret_cast<void**>(&list)));
        int cx = 0, cy = 0, count = 0;
        EXPECT_EQ(S_OK, list->GetIconSize(&cx, &cy));
        EXPECT_EQ(c.size, cx);
        EXPECT_EQ(S_OK, list->GetImageCount(&count));
        // Indexes have no gaps, so the count is the highest one plus one: if the later of the two
        // types got 6, every list holds 7 pictures.
        EXPECT_EQ(std::max(pngIndex, tarIndex) + 1, count);
        // The interface pointer works as the list's handle.
        HIMAGELIST asHandle = reinterpret_cast<HIMAGELIST>(list);
        EXPECT_EQ(count, ImageList_GetImageCount(asHandle));
        // The system lists are shared by the whole program, so a caller cannot destroy one; the
        // count read next shows that the list is still whole.
        EXPECT_FALSE(ImageList_Destroy(asHandle));
        EXPECT_EQ(ImageList_GetImageCount(ShellSystemImageList(c.shil)), count);
        // Gives back the reference that SHGetImageList handed out; the list itself lives on for
        // the later checks.
        list->_Release();
    }
    void* none = nullptr;
    // The valid numbers run from 0 to 4, so 5 and -1 are the nearest ones outside. The pointer
    // must stay null when the call fails.
    EXPECT_EQ(E_INVALIDARG, SHGetImageList(5, IImageList::IID, &none));
    EXPECT_EQ(E_INVALIDARG, SHGetImageList(-1, IImageList::IID, &none));
    EXPECT_EQ(nullptr, none);
    // A type first met later is added to every list at the same index.
    int late = ShellIconIndexOfType("text/plain", false);
    // This type was not asked for before in this test, so it is appended: its index is the last
    // place in the lists that already exist.
    for (const auto& c : cases) EXPECT_EQ(late + 1, ImageList_GetImageCount(ShellSystemImageList(c.shil)));
    // The name the rest of the system binds.
    EXPECT_NE(nullptr, GetProcAddress(LoadLibrary(u"shell32.dll"), "SHGetImageList"));
}

TEST_F(SystemImageLists, ThemePicturesBySizeThroughInheritanceElseTheDrawnSet) {
    // The theme has to be written before the handles are taken and the first index is asked for,
    // since these decide which pictures are loaded.
    WriteIconTheme();
    HIMAGELIST small = ShellSystemImageList(SHIL_SMALL), large = ShellSystemImageList(SHIL_LARGE),
               extra = ShellSystemImageList(SHIL_EXTRALARGE);
    int text = ShellIconIndexOfType("text/plain", false);
    EXPECT_EQ(TextPlain16, CentreColour(small, text));
    EXPECT_EQ(TextPlain32, CentreColour(large, text));
    EXPECT_EQ(TextPlain32, CentreColour(extra, text));  // the nearest larger picture, scaled
    EXPECT_EQ(Folder16, CentreColour(small, 1));
    EXPECT_EQ(Folder16, CentreColour(large, 1));  // a theme's nearest size before its parent's exact one
    EXPECT_EQ(Folder16, CentreColour(large, 2));  // no open folder: the theme's next name
    // A type without its own picture takes its media's generic one, here from the parent theme.
    int jpeg = ShellIconIndexOfType("image/jpeg", false);
    EXPECT_EQ(ImageGeneric32, CentreColour(large, jpeg));
    // Neither type has a picture of its own, so both end at the same generic image and share one
    // index.
    EXPECT_EQ(jpeg, ShellIconIndexOfType("image/bmp", false));

    SetShellBuiltInIcons(true);
    // The handle is fetched again after the switch; the one taken under the theme is not used for
    // the drawn set.
    large = ShellSystemImageList(SHIL_LARGE);
    EXPECT_NE(TextPlain32, CentreColour(large, ShellIconIndexOfType("text/plain", false)));
    EXPECT_NE(Folder16, CentreColour(ShellSystemImageList(SHIL_SMALL), 1));
}

// Of the five folders listed, two survive: "bad" has a size that is no number, "missing" has no
// section, and "../up" is refused for leaving the theme's folder although its section is complete.
// The survivors keep the order of the Directories line, which the indexes 0 and 1 below rely on.
TEST(IconThemeIndex, ParsesFoldersAndRefusesWhatIsNoTheme) {
    auto index = ParseIconThemeIndex(
        "[Icon Theme]\nInherits=a, b\nDirectories=16,s,bad,missing,../up\n[16]\nSize=16\nType=Fixed\n"
        "[s]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n[bad]\nSize=x\n[../up]\nSize=16\n");
    ASSERT_TRUE(index);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), index->inherits);
    ASSERT_EQ(2u, index->directories.size());
    EXPECT_EQ(TIconThemeDirectory::Fixed, index->directories[0].kind);
    EXPECT_EQ(512, index->directories[1].maxSize);
    EXPECT_FALSE(ParseIconThemeIndex("[Other]\nx=1\n"));
    // A heading without its closing bracket does not count as the section, so the whole text is
    // refused.
    EXPECT_FALSE(ParseIconThemeIndex("[Icon Theme\n"));
}

}  // namespace
