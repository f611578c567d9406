// Any name the file system holds reaches the file functions as text and comes back as the same
// bytes: names that are not UTF-8, names of the longest length a folder allows, and the clear
// failure of a path longer than the system takes in one piece.
#include "platform/rtl/PathBytes.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileRewrite.h"
#include "platform/rtl/FileSearch.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/rtl/TestFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace {

// A file name as raw bytes, with a description that failure messages show in its place, since the
// bytes may not print.
struct NameCase {
    const char* what;
    std::string bytes;
};

// Used to reach an exact byte length: 127 two-byte characters are 254 bytes, and one more letter
// makes 255.
std::string Repeat(const std::string& Piece, int Times) {
    std::string out;
    for (int i = 0; i < Times; ++i) out += Piece;
    return out;
}

// Built once and shared by the tests. The names hold no '/' and no zero byte, the two bytes a file
// name cannot contain on Linux, and are at most 255 bytes long.
const std::vector<NameCase>& Names() {
    static const std::vector<NameCase> names = {
        {"a Latin-1 byte", "caf\xE9"},
        {"a lone continuation byte first", "\x80start"},
        {"a sequence cut at the end", "end\xE2\x82"},
        {"an encoded surrogate", "\xED\xA0\x80x"},
        {"an overlong slash", "over\xC0\xAFlong"},
        {"255 ASCII bytes", std::string(255, 'a')},
        {"255 bytes of two-byte characters", Repeat("\xC3\xA9", 127) + "x"},
        {"255 bytes ending in a bad byte", std::string(254, 'b') + "\xFF"},
    };
    return names;
}

// Gives each test a fresh folder and two views of a path in it. Text is what the functions under
// test receive; Raw is the same path in bytes, for checks that go straight to the system.
class PathBytesFiles : public ::testing::Test {
protected:
    // The working folder is noted before the test runs because a test may change it.
    void SetUp() override {
        folder_ = FreshTestFolder("qv_pathbytes_").string();
        cwd_ = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(cwd_);  // the other tests' relative names stay where they were
        std::filesystem::remove_all(folder_);
    }
    // The text the platform shows for the bytes of a path below the test's folder.
    String Text(const std::string& Relative) const { return PathBytesToText(folder_ + "/" + Relative); }
    std::string Raw(const std::string& Relative) const { return folder_ + "/" + Relative; }
    // Asks the system directly, so a mistake in the text conversion cannot hide by affecting both
    // the action and its check.
    static bool RawIsDirectory(const std::string& Path) {
        struct stat st {};
        return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // lstat looks at the entry itself, so a link would count as present even if its target were
    // gone.
    static bool RawExists(const std::string& Path) {
        struct stat st {};
        return ::lstat(Path.c_str(), &st) == 0;
    }
    std::string folder_;
    std::filesystem::path cwd_;
};

TEST_F(PathBytesFiles, FoldersOfEveryNameAreMadeFoundAndRemoved) {
    for (const NameCase& c : Names()) {
        SCOPED_TRACE(c.what);
        const String dir = Text(c.bytes);
        EXPECT_EQ(PathTextToBytes(dir), Raw(c.bytes)) << "the text keeps every byte";
        ASSERT_TRUE(CreateDir(dir));
        EXPECT_TRUE(RawIsDirectory(Raw(c.bytes))) << "made under its own name, not a replacement";
        EXPECT_TRUE(DirectoryExists(dir));
        EXPECT_TRUE(DirectoryExists(IncludeTrailingPathDelimiter(dir)));
        EXPECT_FALSE(FileExists(dir));
        // The same name again one level down, so the odd bytes appear in the middle of a path as
        // well as at its end.
        const String nested = dir + u"/" + PathBytesToText(c.bytes);
        ASSERT_TRUE(ForceDirectories(nested));
        EXPECT_TRUE(RawIsDirectory(Raw(c.bytes + "/" + c.bytes)));
        EXPECT_TRUE(SetCurrentDir(nested));
        // canonical resolves symbolic links. The system reports the working folder by its real
        // path, which can differ from folder_ if the temporary folder is reached through a link.
        EXPECT_EQ(PathTextToBytes(GetCurrentDir()), std::filesystem::canonical(Raw(c.bytes + "/" + c.bytes)).string());
        // Step out before removing, so the process is not left in a folder that no longer exists.
        ASSERT_TRUE(SetCurrentDir(PathBytesToText(folder_)));
        // The inner folder goes first, since the outer one is not empty while it exists.
        EXPECT_TRUE(RemoveDir(nested));
        EXPECT_TRUE(RemoveDir(dir));
        EXPECT_FALSE(RawExists(Raw(c.bytes)));
    }
}

TEST_F(PathBytesFiles, FilesOfEveryNameAreWrittenReadRenamedAndDeleted) {
    // The parent folder has a name that is not UTF-8 either, so both parts of the path are put to
    // the test.
    ASSERT_TRUE(CreateDir(Text("caf\xE9")));
    for (const NameCase& c : Names()) {
        SCOPED_TRACE(c.what);
        const std::string relative = "caf\xE9/" + c.bytes;
        const String file = Text(relative);
        // The length 2 is given because the literal starts with a zero byte; without it the string
        // would be empty and the ending lost.
        const std::string content = "bytes of " + std::string(c.what) + std::string("\0\xFF", 2);
        {
            // The block closes the stream before the content is read back by another route.
            TFileStream out(file, fmCreate);
            out.WriteBuffer(content.data(), static_cast<Integer>(content.size()));
        }
        EXPECT_EQ(ReadFile(Raw(relative)), content) << "the file reached the disk under its own name";
        EXPECT_TRUE(FileExists(file));
        {
            TFileStream in(file, fmOpenRead | fmShareDenyNone);
            std::string back(static_cast<std::size_t>(in.Size()), '\0');
            in.ReadBuffer(back.data(), static_cast<Integer>(back.size()));
            EXPECT_EQ(back, content);
        }
        // The safe rewrite every export and the declaration use.
        {
            TFileRewrite rewrite(file);
            // One byte longer than before, so the check after Commit can tell the new content from
            // the old.
            const std::string again = content + "!";
            rewrite.Stream().WriteBuffer(again.data(), static_cast<Integer>(again.size()));
            rewrite.Commit();
        }
        EXPECT_EQ(ReadFile(Raw(relative)), content + "!");
        // Swaps the first byte for 'x', which keeps the length: a 255-byte name stays at the
        // limit. None of the names starts with 'x', so the new name always differs.
        const std::string renamed = "caf\xE9/x" + c.bytes.substr(1);
        EXPECT_TRUE(RenameFile(file, Text(renamed)));
        EXPECT_TRUE(RawExists(Raw(renamed)));
        EXPECT_FALSE(RawExists(Raw(relative)));
        EXPECT_TRUE(DeleteFile(Text(renamed)));
        EXPECT_FALSE(RawExists(Raw(renamed)));
    }
}

TEST_F(PathBytesFiles, AFolderWalkGivesNamesThatOpenAgain) {
    std::set<std::string> made;
    for (const NameCase& c : Names()) {
        const int fd = ::open(Raw(c.bytes).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << c.what;
        // The file's content is its own name, so reading it back later proves that the right file
        // was opened.
        ASSERT_EQ(::write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        ::close(fd);
        made.insert(c.bytes);
    }
    std::set<std::string> found;
    TSearchRec rec;
    // FindFirst and FindNext return 0 while there is an entry; another value ends the walk.
    for (Integer r = FindFirst(Text("*"), faAnyFile, rec); r == 0; r = FindNext(rec)) {
        const std::string name = PathTextToBytes(rec.Name);
        // The folder's own entry and its parent's are not among the files made, so they would
        // spoil the comparison.
        if (name == "." || name == "..") continue;
        found.insert(name);
        // Opened again by the text the walk gave: the same file.
        TFileStream in(Text(name), fmOpenRead | fmShareDenyNone);
        std::string back(static_cast<std::size_t>(in.Size()), '\0');
        in.ReadBuffer(back.data(), static_cast<Integer>(back.size()));
        EXPECT_EQ(back, name);
    }
    FindClose(rec);
    // Sets are compared because a folder lists its entries in no fixed order.
    EXPECT_EQ(found, made);
}

TEST_F(PathBytesFiles, SettingsFilesOfAnyNameKeepTheirValues) {
    const String file = Text("ajustes-\xE9.ini");
    {
        TMemIniFile ini(file);
        ini.WriteString(u"General", u"Carpeta", u"/datos/a\xF1o");
        // Values stay in memory until UpdateFile writes them out.
        ini.UpdateFile();
    }
    EXPECT_TRUE(RawExists(Raw("ajustes-\xE9.ini")));
    // A second object has to read the file from disk, so it cannot answer from the first one's
    // memory.
    TMemIniFile again(file);
    EXPECT_EQ(again.ReadString(u"General", u"Carpeta", u""), u"/datos/a\xF1o");
}

// Past the system's limit for one path the functions say so; nothing is cut or replaced.
TEST_F(PathBytesFiles, APathPastTheSystemLimitFailsClearly) {
    // Parts of 200 bytes stay below the limit for one name, so only the whole path is too long.
    // The loop adds 201 bytes at a time until the length passes 4200, above the 4096 that Linux
    // allows.
    const std::string part(200, 'd');
    std::string deep = folder_;
    while (deep.size() <= 4200) deep += "/" + part;
    const String text = PathBytesToText(deep + "/file\xE9.txt");
    // The conversion itself has no length limit; the failure belongs to the calls that use the
    // path.
    EXPECT_EQ(PathTextToBytes(text), deep + "/file\xE9.txt");
    EXPECT_FALSE(FileExists(text));
    EXPECT_FALSE(DirectoryExists(PathBytesToText(deep)));
    try {
        TFileStream out(text, fmCreate);
        ADD_FAILURE() << "a file was made at a path the system cannot take";
    } catch (const EFCreateError& e) {
        // rfind from position 0 asks whether the message starts with this text. Only the start and
        // the end of the file name are checked, so the rest of the message is free.
        EXPECT_EQ(e.Message().rfind(u"Cannot create file \"", 0), 0u);
        EXPECT_NE(e.Message().find(u".txt\""), String::npos) << "the file named";
    }
}

}  // namespace
