/*
 * Runs ShellExecuteExW with a launcher that starts no program: SetShellLauncher swaps in a lambda
 * that records the argument vector it is given, and the tests compare that vector and the code
 * left in hInstApp. The lambdas hold references to locals of the test, so nullptr is put back
 * before those locals go out of scope. The files to open are made in folders under the temporary
 * directory and removed at the end.
 */
#include "platform/shell/ShellAPI.h"

#include "platform/rtl/PathBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(ShellAPITest, OpeningHandsTheFileToTheLauncherAndReportsFailures) {
    std::string dir = std::filesystem::temp_directory_path() / "qv-shellexec";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/doc.pdf") << "%PDF";
    std::vector<std::vector<std::string>> launched;
    bool launcherWorks = true;
    // The lambda reads launcherWorks when it is called, so the table below can make a launch fail
    // by changing the variable, without setting the launcher again.
    SetShellLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return launcherWorks;
    });

    SHELLEXECUTEINFOW info;
    String dirText(dir.begin(), dir.end());
    // The name is relative: the full path in the launcher's argument can only come from joining it
    // to lpDirectory.
    info.lpFile = u"doc.pdf";
    info.lpDirectory = dirText.c_str();
    EXPECT_TRUE(ShellExecuteExW(&info));
    EXPECT_EQ(SE_ERR_SUCCESS, reinterpret_cast<NativeUInt>(info.hInstApp));
    ASSERT_EQ(1u, launched.size());
    EXPECT_EQ((std::vector<std::string>{"xdg-open", dir + "/doc.pdf"}), launched[0]);

    SHELLEXECUTEINFOW byList;
    // With this mask the item comes from lpIDList, and lpFile stays unset.
    byList.fMask = SEE_MASK_IDLIST;
    LPITEMIDLIST pidl = ILFromPath(dir + "/doc.pdf");
    byList.lpIDList = pidl;
    EXPECT_TRUE(ShellExecuteExW(&byList));
    EXPECT_EQ(dir + "/doc.pdf", launched.back()[1]);
    ILFree(pidl);

    SHELLEXECUTEINFOW url;
    url.lpFile = u"https://example.org/a";
    EXPECT_TRUE(ShellExecuteExW(&url));
    EXPECT_EQ("https://example.org/a", launched.back()[1]);

    struct TCase {
        const char* name;
        const Char* file;
        const Char* verb;
        bool launcherWorks;
        NativeUInt code;
    } failures[] = {
        {"missing file", u"/nonexistent/file.txt", nullptr, true, SE_ERR_FNF},
        {"unknown verb", u"https://example.org", u"print", true, SE_ERR_NOASSOC},
        {"launcher fails", u"https://example.org", nullptr, false, SE_ERR_NOASSOC},
    };
    for (auto& f : failures) {
        SCOPED_TRACE(f.name);
        launcherWorks = f.launcherWorks;
        std::size_t before = launched.size();
        SHELLEXECUTEINFOW bad;
        bad.lpFile = f.file;
        bad.lpVerb = f.verb;
        EXPECT_FALSE(ShellExecuteExW(&bad));
        EXPECT_EQ(f.code, reinterpret_cast<NativeUInt>(bad.hInstApp));
        // Tells a refusal from a failed launch: the missing file and the unknown verb must leave
        // the count as it was, while the failing launcher was called once, so its row expects
        // before + 1.
        EXPECT_EQ(before + (f.launcherWorks ? 0 : 1), launched.size());
    }
    SetShellLauncher(nullptr);
    std::filesystem::remove_all(dir);
}

// A folder whose name is not UTF-8 still opens: the launcher gets the file's own bytes.
TEST(ShellAPITest, AFileInAFolderOfAnyBytesOpens) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/qv-shellexec-\xE9\xFF";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/informe\xF1.pdf") << "%PDF";
    std::vector<std::vector<std::string>> launched;
    SetShellLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    // The bytes E9 FF are no valid UTF-8, so PathBytesToText must keep them in a form that
    // ShellExecuteExW can turn back into the same bytes.
    const String dirText = PathBytesToText(dir);
    const String fileText = PathBytesToText("informe\xF1.pdf");
    SHELLEXECUTEINFOW info;
    info.lpFile = fileText.c_str();
    info.lpDirectory = dirText.c_str();
    EXPECT_TRUE(ShellExecuteExW(&info));
    EXPECT_EQ(SE_ERR_SUCCESS, reinterpret_cast<NativeUInt>(info.hInstApp));
    const String whole = dirText + u"/" + fileText;
    SHELLEXECUTEINFOW byPath;
    byPath.lpFile = whole.c_str();
    EXPECT_TRUE(ShellExecuteExW(&byPath));
    ASSERT_EQ(2u, launched.size());
    EXPECT_EQ((std::vector<std::string>{"xdg-open", dir + "/informe\xF1.pdf"}), launched[0]);
    // Folder plus name and the whole path in lpFile must give the launcher the same bytes.
    EXPECT_EQ(launched[0], launched[1]);
    SetShellLauncher(nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
