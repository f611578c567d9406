// Identifier lists, names, the folder wrapper, the content test of folders and file times,
// over a folder tree on disk.
#include "ShellTreeFixture.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/PathBytes.h"
#include "platform/shell/ShellIcons.h"
#include "platform/win/ComBase.h"
#include "platform/win/Modules.h"
#include "platform/win/Windows.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A list of items of the given payload bytes, each payload filled with its item's number.
PItemIDList RawList(const std::vector<int>& APayloads) {
    // The size starts at 2 for the zero word that ends a list. Payloads {1, 2, 3} need 2 + 3 + 4 +
    // 5 = 14 bytes.
    std::size_t size = 2;
    for (int payload : APayloads) size += 2 + payload;
    // Taken from the shell's allocator, because item lists are released through that allocator.
    auto* bytes = static_cast<Byte*>(GetShellMalloc()->Alloc(size));
    // Clearing the block also writes the ending zero word, which the loop below never touches.
    std::memset(bytes, 0, size);
    std::size_t at = 0;
    for (std::size_t i = 0; i < APayloads.size(); ++i) {
        // An item's length word counts its own two bytes, so a payload of 3 bytes is stored with
        // length 5 and one of 0 bytes with length 2, which still differs from the end mark.
        auto cb = static_cast<Word>(2 + APayloads[i]);
        // Copied bytewise because items may start at odd offsets: after a first item of 3 bytes
        // the next length word lies at offset 3.
        std::memcpy(bytes + at, &cb, 2);
        // Items are numbered from 1 within their own list, so the first items of two lists are
        // equal whenever their payload lengths are. The comparisons in the tests below build on
        // this.
        std::memset(bytes + at + 2, int(i + 1), static_cast<std::size_t>(APayloads[i]));
        at += cb;
    }
    return reinterpret_cast<PItemIDList>(bytes);
}

class PidlRoutinesTest : public ShellTreeTest {};

TEST_F(PidlRoutinesTest, MeasuresNullEmptyAndLongLists) {
    PItemIDList empty = Keep(PidlEmpty());
    PItemIDList three = Keep(RawList({1, 2, 3}));
    // The two long lists sit on either side of the limit for counting. At 260 items the count is
    // exact; at 261 it is -1, while the size is still measured in full, 261 * 3 = 783 bytes.
    PItemIDList tooLong = Keep(RawList(std::vector<int>(261, 1)));
    PItemIDList longest = Keep(RawList(std::vector<int>(260, 1)));
    struct Case {
        const char* name;
        PItemIDList list;
        Integer size, count;
    } cases[] = {{"null", nullptr, 0, 0},       {"empty", empty, 0, 0},          {"three", three, 3 + 4 + 5, 3},
                 {"261 items", tooLong, 261 * 3, -1}, {"260 items", longest, 260 * 3, 260}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sizes leave out the ending zero word, which is why a null list and an empty one both
        // measure 0, and {1, 2, 3} measures 12 although it occupies 14 bytes.
        EXPECT_EQ(c.size, PidlSize(c.list));
        EXPECT_EQ(c.count, PidlCount(c.list));
    }
}

TEST_F(PidlRoutinesTest, WalksCopiesAndSplitsLists) {
    PItemIDList list = Keep(RawList({1, 2, 3}));
    PItemIDList one = Keep(RawList({4}));
    PItemIDList empty = Keep(PidlEmpty());
    // The first item takes 2 + 1 = 3 bytes, and the second 2 + 2 = 4, which puts the last item at
    // offset 7 in the check below.
    EXPECT_EQ(reinterpret_cast<Byte*>(list) + 3, reinterpret_cast<Byte*>(PidlNext(list)));
    // An empty list consists of the end mark alone, so there is no step beyond it.
    EXPECT_EQ(nullptr, PidlNext(empty));
    EXPECT_EQ(nullptr, PidlNext(nullptr));
    EXPECT_EQ(reinterpret_cast<Byte*>(list) + 7, reinterpret_cast<Byte*>(PidlLast(list)));
    // For an empty list the result is the list's own pointer, not null, so a caller can't use null
    // to recognise an empty list here.
    EXPECT_EQ(empty, PidlLast(empty));
    EXPECT_EQ(nullptr, PidlLast(nullptr));

    PItemIDList copy = Keep(PidlCopy(list));
    EXPECT_NE(list, copy);
    EXPECT_TRUE(PidlEqual(list, copy));
    EXPECT_EQ(nullptr, PidlCopy(nullptr));

    // PidlFirst gives a list of its own that holds one item, whereas PidlNext and PidlLast point
    // into the list they were given.
    EXPECT_TRUE(PidlEqual(Keep(RawList({1})), Keep(PidlFirst(list))));
    EXPECT_EQ(nullptr, PidlFirst(empty));
    EXPECT_EQ(nullptr, PidlFirst(nullptr));

    EXPECT_TRUE(PidlEqual(Keep(RawList({1, 2})), Keep(PidlParent(list))));
    // Taking the parent of a single item, or of an empty list, leaves nothing to count or measure.
    EXPECT_EQ(0, PidlCount(Keep(PidlParent(one))));
    EXPECT_EQ(0, PidlSize(Keep(PidlParent(empty))));
    EXPECT_EQ(nullptr, PidlParent(nullptr));
}

TEST_F(PidlRoutinesTest, ConcatenatesAndComparesLists) {
    PItemIDList a = Keep(RawList({1, 2}));
    PItemIDList b = Keep(RawList({3}));
    PItemIDList empty = Keep(PidlEmpty());
    PItemIDList joined = Keep(PidlConcat(a, b));
    EXPECT_EQ(3, PidlCount(joined));
    // The sizes add up because neither includes the end mark: {1, 2} gives 7, {3} gives 5, and the
    // joined list gives 12.
    EXPECT_EQ(PidlSize(a) + PidlSize(b), PidlSize(joined));
    EXPECT_EQ(0, std::memcmp(joined, a, static_cast<std::size_t>(PidlSize(a))));
    // An empty list and a null one both add nothing on either side. Only two nulls together give
    // null.
    EXPECT_TRUE(PidlEqual(b, Keep(PidlConcat(empty, b))));
    EXPECT_TRUE(PidlEqual(a, Keep(PidlConcat(a, nullptr))));
    EXPECT_TRUE(PidlEqual(b, Keep(PidlConcat(nullptr, b))));
    EXPECT_EQ(nullptr, PidlConcat(nullptr, nullptr));

    EXPECT_TRUE(PidlEqual(nullptr, nullptr));
    // Null and empty are different lists to PidlEqual although both have size 0, so comparing
    // sizes alone would not be enough.
    EXPECT_FALSE(PidlEqual(nullptr, empty));
    EXPECT_FALSE(PidlEqual(a, Keep(RawList({1, 3}))));
    // A list that is only the beginning of the other does not count as equal.
    EXPECT_FALSE(PidlEqual(a, Keep(RawList({1}))));
}

TEST_F(PidlRoutinesTest, TellsParentsWithTheShellAndWithoutIt) {
    PItemIDList folder = TreePidl("sub");
    PItemIDList child = TreePidl("sub/inner.txt");
    PItemIDList other = TreePidl("onlyfiles/one.txt");
    PItemIDList empty = Keep(PidlEmpty());
    // The same checks run with the shell's ILIsParent and with the fallback, so the two ways have
    // to agree on real lists.
    auto check = [&] {
        EXPECT_TRUE(PidlIsParent(folder, child));
        EXPECT_FALSE(PidlIsParent(folder, other));
        EXPECT_FALSE(PidlIsParent(child, folder));
        // The empty list stands for the desktop, which is above every item.
        EXPECT_TRUE(PidlIsParent(empty, child));
    };
    check();
    {
        // Without the shell's own test the bytes decide.
        TModuleExportScope scope;
        scope.Hide(u"shell32", "ILIsParent");
        // The entry points are looked up on loading and then kept, so hiding one takes effect only
        // after they are unloaded and loaded again.
        UnloadShellEntryPoints();
        LoadShellEntryPoints();
        check();
        // A made-up item and the empty list against itself are tried only here, where the answer
        // comes from comparing bytes and not from the shell.
        EXPECT_TRUE(PidlIsParent(empty, Keep(RawList({7}))));
        EXPECT_TRUE(PidlIsParent(empty, empty));
    }
    // This reload has to come after the scope has closed. Inside the block the export would still
    // be hidden, and later tests would go on with the fallback.
    UnloadShellEntryPoints();
    LoadShellEntryPoints();
}

TEST_F(PidlRoutinesTest, PathsOfListsWithBothShellEntryPoints) {
    PItemIDList file = TreePidl("with space \xC3\xA9.txt");
    String expected = Utf8ToString(ShellTree::Path("with space \xC3\xA9.txt"));
    EXPECT_EQ(expected, PidlToPath(file));
    EXPECT_EQ(u"", PidlToPath(nullptr));
    // An empty list has a path, that of the desktop folder, while a null list gives empty text.
    EXPECT_EQ(Utf8ToString(ShellDesktopFolder()), PidlToPath(Keep(PidlEmpty())));
    {
        // The 8-bit entry point gives the same path for an ASCII name.
        TModuleExportScope scope;
        scope.Hide(u"shell32", "SHGetPathFromIDListW");
        UnloadShellEntryPoints();
        LoadShellEntryPoints();
        EXPECT_EQ(Utf8ToString(ShellTree::Path("plain.txt")), PidlToPath(TreePidl("plain.txt")));
    }
    UnloadShellEntryPoints();
    LoadShellEntryPoints();
}

TEST_F(PidlRoutinesTest, ArraysHoldTheListsThemselves) {
    TList lists;
    PItemIDList a = Keep(RawList({1})), b = Keep(RawList({2}));
    lists.Add(a);
    lists.Add(b);
    // The array holds the same pointers as the TList, not copies, so PidlArrayFree releases the
    // array and the lists remain the test's own.
    PItemIDList* array = PidlArrayFromList(&lists);
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(a, array[0]);
    EXPECT_EQ(b, array[1]);
    PidlArrayFree(array);
    EXPECT_EQ(nullptr, PidlArrayFromList(nullptr));
    PidlArrayFree(nullptr);
}

class ShellNamesTest : public ShellTreeTest {};

TEST_F(ShellNamesTest, NameRecordsOfEveryForm) {
    PItemIDList item = Keep(RawList({0}));
    // An item whose bytes hold an 8-bit name after a 2-byte header.
    const char latin[] = {'x', 'y', char(0xE9), 0};
    // The layout is a length word, two header bytes, the four name bytes "x", "y", E9 and 0, and
    // the end mark: 10 bytes in all. The length word says 8, so the end mark is written at offsets
    // 8 and 9.
    auto* bytes = static_cast<Byte*>(GetShellMalloc()->Alloc(2 + 2 + sizeof latin + 2));
    Word cb = static_cast<Word>(2 + 2 + sizeof latin);
    std::memcpy(bytes, &cb, 2);
    bytes[2] = bytes[3] = 0;
    std::memcpy(bytes + 4, latin, sizeof latin);
    bytes[cb] = bytes[cb + 1] = 0;
    PItemIDList named = Keep(reinterpret_cast<PItemIDList>(bytes));

    STRRET wide;
    wide.uType = STRRET_WSTR;
    // Room for three letters and the closing zero. It must come from the shell's allocator because
    // StrRetToText frees it there and clears the pointer.
    wide.pOleStr = static_cast<Char*>(GetShellMalloc()->Alloc(4 * sizeof(Char)));
    std::memcpy(wide.pOleStr, u"abc", 4 * sizeof(Char));
    EXPECT_EQ(u"abc", StrRetToText(wide, item));
    EXPECT_EQ(nullptr, wide.pOleStr);  // freed through the allocator

    STRRET offset;
    offset.uType = STRRET_OFFSET;
    // The offset counts from the start of the item, length word included, so 4 is the first byte
    // of the name.
    offset.uOffset = 4;
    EXPECT_EQ(u"xy\u00E9", StrRetToText(offset, named));
    // The item is only 8 bytes long, so an offset of 200 has to give empty text and not whatever
    // lies behind the item in memory.
    offset.uOffset = 200;  // past the item
    EXPECT_EQ(u"", StrRetToText(offset, named));

    STRRET buffer;
    buffer.uType = STRRET_CSTR;
    std::memcpy(buffer.cStr, latin, sizeof latin);
    EXPECT_EQ(u"xy\u00E9", StrRetToText(buffer, item));

    STRRET unknown;
    // A kind other than the three used above gives empty text; the rest of the record is left
    // unset and must not be read.
    unknown.uType = 7;
    EXPECT_EQ(u"", StrRetToText(unknown, item));
}

TEST_F(ShellNamesTest, DisplayNamesAndGenericIcons) {
    auto folder = FolderOf(TreePidl(""));
    ASSERT_TRUE(folder);
    EXPECT_EQ(u"with space \u00E9.txt", GetItemDisplayName(folder.Get(), ChildPidl("with space \xC3\xA9.txt")));
    EXPECT_EQ(u"", GetItemDisplayName(nullptr, ChildPidl("plain.txt")));
    EXPECT_EQ(u"", GetItemDisplayName(folder.Get(), Keep(RawList({3}))));  // not an item of ours
    // The system image list's pictures for the kinds alone (the file's name is a text file's),
    // the same on every call.
    SHFILEINFOW text;
    String textFile = Utf8ToString(ShellTree::Path("plain.txt"));
    // The expected index is asked from the shell for a real text file, so the test does not fix
    // the number the image list gives it.
    ASSERT_NE(0u, SHGetFileInfoW(textFile.c_str(), 0, &text, sizeof text, SHGFI_SYSICONINDEX));
    EXPECT_EQ(text.iIcon, GenericFileIconIndex());
    EXPECT_EQ(1, GenericFolderIconIndex());
    EXPECT_EQ(2, GenericOpenFolderIconIndex());
    // Asked again after the folder icons, to show that the other queries don't disturb the answer.
    EXPECT_EQ(text.iIcon, GenericFileIconIndex());
}

// A label edit starts from the display name, in which bytes that are not UTF-8 show as
// replacement characters; the name asked for is in the reversible path text.
TEST(ShellLabelEditNameTest, AnUnchangedTextAsksForNoNameAndAnEditKeepsTheBytesItLeft) {
    // The two texts come from the same bytes. The parsing text can be turned back into the byte
    // E9, while the shown text has U+FFFD in its place and has lost it.
    const String latin = PathBytesToText("latin\xE9.txt");
    const String shown = Utf8ToString("latin\xE9.txt");
    ASSERT_EQ(u"latin\uFFFD.txt", shown);
    const struct {
        const char* name;
        String edited;
        std::string expected;  // bytes; empty: no new name
    } cases[] = {
        {"unchanged", shown, ""},
        {"the end", u"latin\uFFFD.csv", "latin\xE9.csv"},
        {"the start", u"Latin\uFFFD.txt", "Latin\xE9.txt"},
        {"the character itself", u"latine.txt", "latine.txt"},
        {"a replacement character typed", u"latin\uFFFD\uFFFD.txt", "latin\xE9\xEF\xBF\xBD.txt"},
        {"everything", u"new", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const String name = ShellLabelEditName(latin, shown, c.edited);
        EXPECT_EQ(c.expected, PathTextToBytes(name));
    }
    // Without the parsing name the text goes as typed.
    EXPECT_EQ(u"latin\uFFFD.csv", ShellLabelEditName(String(), shown, u"latin\uFFFD.csv"));
}

// Names of random bytes, edited at random: the name asked for always shows as the text
// confirmed (an emptied label asks for none), and an edit that replaces a middle part of the name with text of other
// characters keeps every byte before and after it.
bool IsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }

TEST(ShellLabelEditNameTest, OverGeneratedNamesTheNameShowsAsEditedAndKeepsTheBytesAround) {
    // The fixed seed gives the same sequence on every run, so the round number in a failure is
    // enough to reproduce it.
    std::mt19937 random(7);
    // Letters and complete UTF-8 sequences are mixed with stray and cut-off bytes. Neighbours can
    // also join: E2 82 followed by 80 forms one valid character, so a name can't be judged piece
    // by piece.
    const std::vector<std::string> pieces = {"a", "b", "f", "\xE9", "\x80", "\xFF", "\xC3\xA9", "\xE2\x82", "\xF0\x9F\x98\x80", "\xE0\x80"};
    const std::vector<String> typed = {u"a", u"\u00E9", u"\uFFFD", u"Z", u"\U0001F600"};
    auto bytes = [&](std::size_t ACount) {
        std::string out;
        for (std::size_t i = 0; i < ACount; ++i) out += pieces[random() % pieces.size()];
        return out;
    };
    auto shownOf = [](const std::string& ABytes) { return Utf8ToString(ABytes); };
    for (int round = 0; round < 3000; ++round) {
        const std::string name = bytes(1 + random() % 8);
        const String parsing = PathBytesToText(name), shown = shownOf(name);
        // A user's edit never splits a character of two code units.
        auto whole = [&](std::size_t AAt) { return AAt > 0 && AAt < shown.size() && IsHighSurrogate(shown[AAt - 1]) ? AAt - 1 : AAt; };
        // Positions run from 0 up to and including the length, so edits at the very end occur too.
        // One that falls behind a high surrogate moves back by one unit.
        const std::size_t from = whole(random() % (shown.size() + 1));
        const std::size_t to = std::max(from, whole(from + random() % (shown.size() - from + 1)));
        String edited = shown.substr(0, from);
        // Between zero and two characters are typed. None gives a plain deletion, and when from
        // equals to the edit is a plain insertion.
        for (std::size_t i = random() % 3; i > 0; --i) edited += typed[random() % typed.size()];
        edited += shown.substr(to);
        const String asked = ShellLabelEditName(parsing, shown, edited);
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Both an unchanged and an emptied label must ask for no name. Otherwise the result is
        // compared by how it shows, because different broken bytes can show as the same text.
        if (edited == shown || edited.empty()) EXPECT_EQ(u"", asked);
        else EXPECT_EQ(edited, shownOf(PathTextToBytes(asked.empty() ? parsing : asked)));

        // Start and end of plain letters, a middle of anything, replaced by digits.
        const std::string start = bytes(random() % 4) + "c", middle = bytes(1 + random() % 4), end = "d" + bytes(random() % 4);
        String digits;
        for (std::size_t i = 1 + random() % 3; i > 0; --i) digits += static_cast<Char>(u'0' + random() % 10);
        const String kept = ShellLabelEditName(PathBytesToText(start + middle + end), shownOf(start + middle + end),
                                               shownOf(start) + digits + shownOf(end));
        // Compares bytes, not shown text: invalid bytes in the start and the end must come through
        // unchanged.
        EXPECT_EQ(start + StringToUtf8(digits) + end, PathTextToBytes(kept));
    }
}

TEST(ShellFileTimeTest, TimesBefore1980HaveNoDate) {
    EXPECT_EQ(-1, ShellFileTimeToDateTime(UnixTimeToFileTime(0)));
    // 315532800 is the start of 1980 in UTC. Going back two whole days keeps the date before 1980
    // in every local time zone.
    EXPECT_EQ(-1, ShellFileTimeToDateTime(UnixTimeToFileTime(315532800LL - 86400 * 2)));  // 1979-12-30
    time_t when = 1600000000;  // 2020-09-13 12:26:40 UTC
    // The expected value is built from local time, so the test holds in whatever time zone it
    // runs. The seconds are rounded down to even ones, as file times in DOS format count in steps
    // of two: 40 stays 40, and 41 would become 40.
    struct tm local {};
    localtime_r(&when, &local);
    TDateTime expected = EncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                                    static_cast<Word>(local.tm_mday)) +
                         EncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                                    static_cast<Word>(local.tm_sec / 2 * 2), 0);
    EXPECT_DOUBLE_EQ(expected, ShellFileTimeToDateTime(UnixTimeToFileTime(when)));
}

TEST(ShellDesktopTest, SpecialFoldersAndTheDesktop) {
    PItemIDList documents = nullptr;
    EXPECT_EQ(S_OK, GetSpecialFolderPidl(nullptr, CSIDL_PROFILE, documents));
    EXPECT_NE(nullptr, documents);
    // The caller owns the list it receives. This test has no fixture to hand it to, so it frees
    // the list itself.
    PidlFree(documents);
    PItemIDList unmapped = nullptr;
    // A folder without a mapping must give a failure code and leave the output null, so there is
    // nothing to free.
    EXPECT_FALSE(Succeeded(GetSpecialFolderPidl(nullptr, 10 /* the recycle bin */, unmapped)));
    EXPECT_EQ(nullptr, unmapped);
    EXPECT_TRUE(GetDesktopFolder());
}

// ---- The folder wrapper

class ShellFolderWrapperTest : public ShellTreeTest {};

TEST_F(ShellFolderWrapperTest, TheDesktopIsItsOwnParent) {
    PItemIDList empty = Keep(PidlEmpty());
    TcxShellFolder desktop(empty);
    // The wrapper hands back the very pointer it was given, so the caller's list has to outlive
    // it. The relative list is equal for the desktop, but a separate one.
    EXPECT_EQ(empty, desktop.AbsolutePIDL());
    EXPECT_TRUE(PidlEqual(empty, desktop.RelativePIDL()));
    EXPECT_NE(empty, desktop.RelativePIDL());
    // Nothing lies above the desktop, yet a parent folder is still returned, so code that asks
    // through the parent needs no special case for it.
    EXPECT_TRUE(desktop.ParentShellFolder());
    auto folder = desktop.ShellFolder();
    ASSERT_TRUE(folder);
    IEnumIDList* items = nullptr;
    ASSERT_EQ(S_OK, folder->EnumObjects(nullptr, SHCONTF_FOLDERS, &items));  // Home and "/"
    items->_Release();
}

TEST_F(ShellFolderWrapperTest, ItemsOfTheTreeByKind) {
    struct Case {
        const char* path;
        bool isFolder, subFolders, hidden, link, readOnly, bindsAsFolder;
    } cases[] = {
        {"sub", true, false, false, false, false, true},
        {"onlyfolders", true, true, false, false, false, true},
        {"plain.txt", false, false, false, false, false, false},
        {".hidden", false, false, true, false, false, false},
        {".hiddendir", true, false, true, false, false, true},
        {"readonly.txt", false, false, false, false, true, false},
        {"link-file", false, false, false, true, false, false},
        {"link-dir", true, false, false, true, false, true},
        {"dangling", false, false, false, true, false, false},
        {"loop-a", false, false, false, true, false, false},
        {"up", true, true, false, true, false, true},
    };
    // Links take their kind from their target: one to a folder is a folder and can be bound, while
    // one that dangles or loops is neither a folder nor bound, but still an item of the file
    // system.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TcxShellFolder item(TreePidl(c.path));
        EXPECT_EQ(c.isFolder, item.IsFolder());
        EXPECT_EQ(c.subFolders, item.SubFolders());
        EXPECT_EQ(c.hidden, item.Attributes().Contains(sfaHidden));
        EXPECT_EQ(c.link, item.Attributes().Contains(sfaLink));
        EXPECT_EQ(c.readOnly, item.Attributes().Contains(sfaReadOnly));
        EXPECT_TRUE(item.StorageCapabilities().Contains(sfscFileSystem));
        EXPECT_EQ(c.isFolder, item.StorageCapabilities().Contains(sfscFolder));
        EXPECT_EQ(c.bindsAsFolder, bool(item.ShellFolder()));
        // The path is that of the item itself, so a link reports its own place and not its
        // target's.
        EXPECT_EQ(Utf8ToString(ShellTree::Path(c.path)), item.PathName());
    }
}

TEST_F(ShellFolderWrapperTest, TheLatin1NameIsReachableByItsIdentifier) {
    auto folder = FolderOf(TreePidl(""));
    IEnumIDList* raw = nullptr;
    ASSERT_EQ(S_OK, folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &raw));
    auto items = TInterfacePtr<IEnumIDList>::Adopt(raw);
    PItemIDList latin = nullptr;
    // Next passes ownership of each list to the caller, so every one not kept has to be freed in
    // the loop, including any second match.
    for (PItemIDList pidl = nullptr; items->Next(1, &pidl, nullptr) == S_OK;) {
        auto* bytes = reinterpret_cast<const char*>(pidl);
        // The search goes through the raw item bytes because a name that is not UTF-8 would
        // already have lost its byte in the displayed text.
        std::string raw(bytes, static_cast<std::size_t>(PidlSize(pidl)));
        if (!latin && raw.find(ShellTreeLatin1Name) != std::string::npos) latin = pidl;
        else PidlFree(pidl);
    }
    ASSERT_NE(nullptr, latin) << "the Latin-1 name is listed";
    Keep(latin);
    // Enumerated lists are relative to their folder. The wrapper needs the absolute list, whereas
    // GetAttributesOf below takes the relative one.
    PItemIDList absolute = Keep(PidlConcat(TreePidl(""), latin));
    TcxShellFolder item(absolute);
    EXPECT_FALSE(item.IsFolder());
    EXPECT_TRUE(item.StorageCapabilities().Contains(sfscStream));
    EXPECT_FALSE(item.DisplayName().empty());
    // The value works both ways: it names the attributes asked for and comes back with those that
    // apply.
    ULONG attributes = SFGAO_FILESYSTEM;
    LPCITEMIDLIST one = latin;
    EXPECT_EQ(S_OK, folder->GetAttributesOf(1, &one, &attributes));
    EXPECT_EQ(SFGAO_FILESYSTEM, attributes);
}

TEST_F(ShellFolderWrapperTest, AFailedAttributeQueryReadsAsNoAttribute) {
    // The parent of this item cannot be bound, so no attribute can be asked.
    ShellTree::Write(ShellTree::Path("gone/child.txt"), "c");
    // The list is made while the file exists, and the folder is removed afterwards. That leaves a
    // well-formed list whose parent is gone.
    PItemIDList child = TreePidl("gone/child.txt");
    std::filesystem::remove_all(ShellTree::Path("gone"));
    TcxShellFolder item(child);
    EXPECT_EQ(nullptr, item.ParentShellFolder());
    EXPECT_FALSE(item.IsFolder());
    EXPECT_FALSE(item.SubFolders());
    // Each attribute set must be empty, not filled with the bits that were asked for, when the
    // query itself could not be made.
    EXPECT_EQ(0u, item.Attributes().Bits());
    EXPECT_EQ(0u, item.Capabilities().Bits());
    EXPECT_EQ(0u, item.Properties().Bits());
    EXPECT_EQ(0u, item.StorageCapabilities().Bits());
    EXPECT_EQ(u"", item.DisplayName());
    EXPECT_FALSE(item.ShellFolder());
}

// ---- Content of folders

class ItemHasSubfoldersTest : public ShellTreeTest {
protected:
    bool HasContent(const std::string& path, DWORD flags) {
        PItemIDList item = TreePidl(path);
        PItemIDList parent = Keep(PidlParent(item));
        auto folder = FolderOf(parent);
        // The folder passed is the parent, but the item goes in as its absolute list, not as the
        // child's relative one.
        return ItemHasSubfolders(folder.Get(), item, flags);
    }
};

TEST_F(ItemHasSubfoldersTest, AnswersByTheKindsOfEntriesAsked) {
    // F and N choose the kinds of entries that count, and H only widens them to hidden ones:
    // "onlyhidden" answers false to F | N, true to F | N | H, and true to N | H as well. Links to
    // folders are followed, while dangling and looping ones count as empty.
    constexpr DWORD F = SHCONTF_FOLDERS, N = SHCONTF_NONFOLDERS, H = SHCONTF_INCLUDEHIDDEN;
    struct Case {
        const char* path;
        DWORD flags;
        bool expected;
    } cases[] = {
        {"onlyfiles", F, false},        {"onlyfiles", F | N, true},     {"onlyfiles", N, true},
        {"onlyfolders", F, true},       {"onlyfolders", N, false},      {"onlyfolders", F | N, true},
        {"onlyhidden", F | N, false},   {"onlyhidden", F | N | H, true}, {"onlyhidden", N | H, true},
        {"onlyhidden", F, false},       {"emptyfolder", F | N | H, false}, {"plain.txt", F | N, false},
        {"link-dir", F | N, true},      {"dangling", F | N | H, false}, {"loop-a", F | N | H, false},
        {"loop-b", F, false},           {"up", F, true},                {"many", N, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(c.expected, HasContent(c.path, c.flags));
    }
    EXPECT_FALSE(ItemHasSubfolders(nullptr, TreePidl("sub"), F));
}

TEST_F(ItemHasSubfoldersTest, AnUnreadableFolderShowsNoContent) {
    std::string locked = ShellTree::Path("locked");
    bool answered = RunUnprivileged([&] {
        PItemIDList item = ILFromPath(locked);
        PItemIDList parent = PidlParent(item);
        bool result = true;
        {
            // The inner block releases the folder object before the lists it was made from are
            // freed.
            auto folder = FolderOf(parent);
            result = folder && ItemHasSubfolders(folder.Get(), item, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
        }
        PidlFree(parent);
        PidlFree(item);
        // The answer is turned round, so true means that no content was shown.
        return !result;
    });
    EXPECT_TRUE(answered);
}

// ---- Context menu helper window

TEST_F(ShellFolderWrapperTest, TheMenuWindowServesTheMenusOwnMessages) {
    auto folder = FolderOf(TreePidl(""));
    LPCITEMIDLIST items[] = {ChildPidl("plain.txt")};
    void* object = nullptr;
    ASSERT_EQ(S_OK, folder->GetUIObjectOf(nullptr, 1, items, IContextMenu2::IID, nullptr, &object));
    // Adopt takes over the reference that GetUIObjectOf returned without adding another, so the
    // menu is released once, when the pointer goes out of scope after the window.
    auto menu = TInterfacePtr<IContextMenu2>::Adopt(static_cast<IContextMenu2*>(object));
    TcxContextMenuMessageWindow window(menu.Get());
    EXPECT_EQ(menu.Get(), window.ContextMenu());
    // Drawing and measuring are answered with 1, which tells the sender the message was processed,
    // while WM_INITMENUPOPUP is answered with 0 for the same purpose.
    EXPECT_EQ(1, SendMessage(window.Handle(), WM_DRAWITEM, 0, 0));
    EXPECT_EQ(1, SendMessage(window.Handle(), WM_MEASUREITEM, 0, 0));
    EXPECT_EQ(0, SendMessage(window.Handle(), WM_INITMENUPOPUP, 0, 0));
    // Nothing happens without items or a folder.
    TList none;
    ShowShellContextMenu(nullptr, folder.Get(), &none, TPoint{});
    ShowShellContextMenu(nullptr, nullptr, &none, TPoint{});
}

}  // namespace
