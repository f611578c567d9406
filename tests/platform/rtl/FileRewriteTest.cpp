#include "platform/rtl/FileRewrite.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include "TestFiles.h"

#include <cerrno>
#include <iterator>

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

// The caller learns the system's reason: a missing folder is ENOENT.
TEST(FileRewriteTest, FailuresCarryTheSystemsCode) {
    try {
        TFileRewrite rewrite(u"/nonexistent-folder/data.txt");
        ADD_FAILURE() << "a file in a missing folder was created";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), Cardinal(ENOENT));
    }
}

}  // namespace
