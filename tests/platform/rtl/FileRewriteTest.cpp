#include "platform/rtl/FileRewrite.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include "TestFiles.h"
#include "tests/support/KnownRewriteNames.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::size_t Entries(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

// Until Commit the file keeps its bytes; a rewrite given up (its writer failed) leaves no
// temporary file; a committed one replaces the contents and keeps a private file private.
TEST(FileRewriteTest, OldBytesUntilCommitAndNothingLeftBehind) {
    const auto dir = FreshTestFolder("qv_rewrite_");
    const auto file = dir / "data.txt";
    std::ofstream(file, std::ios::binary) << "old";
    std::filesystem::permissions(file, std::filesystem::perms(0600));
    {
        TFileRewrite rewrite(Utf8ToString(file.string()));
        rewrite.Stream().WriteBuffer("new contents", 12);
        EXPECT_EQ(ReadFile(file), "old");
        EXPECT_EQ(Entries(dir), 2u);
    }
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(Entries(dir), 1u) << "the temporary file is removed";
    {
        TFileRewrite rewrite(Utf8ToString(file.string()));
        rewrite.Stream().WriteBuffer("new contents", 12);
        rewrite.Commit();
    }
    EXPECT_EQ(ReadFile(file), "new contents");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
    EXPECT_EQ(Entries(dir), 1u);
    std::filesystem::remove_all(dir);
}

// The caller learns the system's reason when the rewrite is made, before any byte is written: a
// missing folder is ENOENT, a name that holds a folder EISDIR, one that holds a pipe EEXIST; the
// thing under the name stays and no temporary file is left beside it.
TEST(FileRewriteTest, FailuresCarryTheSystemsCode) {
    const auto dir = FreshTestFolder("qv_rewrite_");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string name;
        int code;
    } cases[] = {
        {"/nonexistent-folder/data.txt", ENOENT},
        {(dir / "folder").string(), EISDIR},
        {(dir / "pipe").string(), EEXIST},
    };
    for (const Case& c : cases) {
        try {
            TFileRewrite rewrite(Utf8ToString(c.name));
            ADD_FAILURE() << "a rewrite of " << c.name << " was made";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), Cardinal(c.code)) << c.name;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
    EXPECT_EQ(Entries(dir), 2u) << "no temporary file";
    std::filesystem::remove_all(dir);
}

// Runs Rewrite in a child process that cannot write the folder: a user's process for an ordinary
// user; as root (these tests may run as root, for whom every folder is writable) the child gives
// up root for the "nobody" user first, so the folder's missing write bit holds. The child's exit
// code says whether Rewrite succeeded.
bool RewritesWithoutRoot(const std::function<void()>& Rewrite) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        try {
            Rewrite();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "the child could not drop its rights";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A writable file in a folder that takes no new file (an export over a shared file in a folder
// of another user): the new contents reach the file itself, completely, and nothing is left
// behind; a write that fails before Commit leaves the old contents whole.
TEST(FileRewriteTest, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const auto dir = FreshTestFolder("qv_rewrite_");
    const auto file = dir / "shared.txt";
    const std::string old = "the old contents, longer than the new ones are\n";
    std::ofstream(file, std::ios::binary) << old;
    std::filesystem::permissions(file, std::filesystem::perms(0666));
    std::filesystem::permissions(dir, std::filesystem::perms(0555));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // A temporary folder of the test's own, which the child may write.
    const std::filesystem::path temp = dir.string() + "-tmp";
    std::filesystem::create_directories(temp);
    std::filesystem::permissions(temp, std::filesystem::perms(0777));
    const char* savedTemp = std::getenv("TMPDIR");
    const std::string keptTemp = savedTemp ? savedTemp : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    const auto tempEntries = [&] { return Entries(temp); };
    const std::size_t tempBefore = 0;

    const String name = Utf8ToString(file.string());
    EXPECT_TRUE(RewritesWithoutRoot([&] {
        TFileRewrite rewrite(name);
        rewrite.Stream().WriteBuffer("new\n", 4);
        rewrite.Commit();
    }));
    EXPECT_EQ(ReadFile(file), "new\n") << "the whole new contents, the old tail cut off";
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(Entries(dir), 1u);
    EXPECT_EQ(tempEntries(), tempBefore) << "the temporary file is removed";

    const std::string longer(100000, 'x');
    EXPECT_TRUE(RewritesWithoutRoot([&] {
        TFileRewrite rewrite(name);
        rewrite.Stream().WriteBuffer(longer.data(), static_cast<Integer>(longer.size()));
        rewrite.Commit();
    }));
    EXPECT_EQ(ReadFile(file), longer);

    EXPECT_FALSE(RewritesWithoutRoot([&] {
        TFileRewrite rewrite(name);
        rewrite.Stream().WriteBuffer("half", 4);
        throw EOSError(u"the writer failed", EIO);
    }));
    EXPECT_EQ(ReadFile(file), longer) << "a rewrite given up keeps the old contents";
    EXPECT_EQ(tempEntries(), tempBefore);

    // A file the user may not write either: the folder's own error, nothing written.
    std::filesystem::permissions(file, std::filesystem::perms(0444));
    EXPECT_FALSE(RewritesWithoutRoot([&] { TFileRewrite rewrite(name); }));
    EXPECT_EQ(ReadFile(file), longer);
    if (savedTemp)
        ::setenv("TMPDIR", keptTemp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(temp);
}

// Runs Plant in a child process that is not root: another user of a folder shared with a group,
// who may create names in it but owns none of the user's files.
void AsAnotherUser(const std::function<void()>& Plant) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        try {
            Plant();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not plant";
}

// Another user plants links under the first names the temporary file will try beside the target,
// to a private file of the user elsewhere: the rewrite passes each one by, neither writing
// through it nor widening the private file's mode, and the target ends a plain file with the new
// contents.
TEST(FileRewriteTest, ALinkPlantedBesideTheTargetIsNeverFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root to give up";
    const auto dir = FreshTestFolder("qv_rewrite_");
    const auto shared = dir / "shared";
    std::filesystem::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, 65534), 0);
    std::filesystem::permissions(shared, std::filesystem::perms(0770));
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    const auto secret = dir / "secret.txt";
    std::ofstream(secret, std::ios::binary) << "private";
    std::filesystem::permissions(secret, std::filesystem::perms(0600));
    const auto file = shared / "export.csv";
    std::ofstream(file, std::ios::binary) << "old";
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    qv::test::TKnownRewriteNames names;
    std::vector<std::string> planted;
    for (std::uint64_t n = 1; n <= 3; ++n) planted.push_back(names.Beside(file.string(), n));
    AsAnotherUser([&] {
        for (const std::string& name : planted)
            if (::symlink(secret.c_str(), name.c_str()) != 0) throw std::runtime_error("symlink");
    });

    {
        TFileRewrite rewrite(Utf8ToString(file.string()));
        EXPECT_EQ(names.Tried(), planted.size() + 1) << "every planted name was tried and passed by";
        rewrite.Stream().WriteBuffer("new contents", 12);
        rewrite.Commit();
    }
    EXPECT_EQ(ReadFile(secret), "private") << "nothing written through the link";
    EXPECT_EQ(std::filesystem::status(secret).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) << "the target stays a file";
    EXPECT_EQ(ReadFile(file), "new contents");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms(0644));
    for (const std::string& name : planted)
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(name))) << "another user's name is left alone";
    EXPECT_EQ(Entries(shared), 1 + planted.size()) << "no temporary file is left behind";
    std::filesystem::remove_all(dir);
}

// A file the user made read-only, in the user's own folder, is no file to replace: whether it
// has one name or two, the rewrite is refused with the system's code and writes nothing.
TEST(FileRewriteTest, AFileTheUserCannotWriteIsRefused) {
    const auto dir = FreshTestFolder("qv_rewrite_");
    const auto own = dir / "own";
    std::filesystem::create_directories(own);
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    // The folder belongs to the user who runs the rewrite (nobody, when the tests run as root).
    if (::geteuid() == 0) ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    const auto file = own / "347.TXT";
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "a file with a second name" : "a file with one name");
        std::filesystem::remove_all(own / "other-name");
        std::filesystem::remove(file);
        std::ofstream(file, std::ios::binary) << "old";
        if (::geteuid() == 0) ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        std::filesystem::permissions(file, std::filesystem::perms(0444));
        if (secondName) std::filesystem::create_hard_link(file, own / "other-name");
        const String name = Utf8ToString(file.string());
        int code = 0;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            try {
                TFileRewrite rewrite(name);
                rewrite.Stream().WriteBuffer("new", 3);
                rewrite.Commit();
            } catch (const EOSError& e) {
                ::_exit(e.ErrorCode() == Cardinal(EACCES) ? 1 : 2);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        EXPECT_EQ(code, 1) << "0: replaced, 2: another error, 3: could not give up root";
        EXPECT_EQ(ReadFile(file), "old");
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms(0444));
        EXPECT_EQ(Entries(own), secondName ? 2u : 1u) << "nothing left behind";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
