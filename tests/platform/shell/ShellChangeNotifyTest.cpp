#include "platform/shell/ShellChangeNotify.h"

#include "platform/win/Modules.h"
#include "platform/win/Windows.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/AwaitMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT ChangeMessage = 0x8123;

struct TChange {
    LONG event;
    std::string first, second;
    bool operator==(const TChange&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TChange& c) {
    return os << "{" << c.event << ", " << c.first << ", " << c.second << "}";
}

std::vector<TChange> received;

std::string PathOf(LPCITEMIDLIST pidl) {
    char buffer[ShellPathMax + 1];
    return pidl && SHGetPathFromIDListA(pidl, buffer) ? std::string(buffer) : std::string();
}

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != ChangeMessage) return DefWindowProc(hwnd, msg, wParam, lParam);
    EXPECT_EQ(static_cast<LPARAM>(::getpid()), lParam);
    LPITEMIDLIST* pidls = nullptr;
    LONG event = 0;
    HANDLE lock = SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wParam), static_cast<DWORD>(lParam), &pidls, &event);
    EXPECT_NE(nullptr, lock);
    if (!lock) return 0;
    received.push_back({event, PathOf(pidls[0]), PathOf(pidls[1])});
    EXPECT_TRUE(SHChangeNotification_Unlock(lock));
    EXPECT_FALSE(SHChangeNotification_Unlock(lock));  // once only
    return 0;
}

class ShellChangeNotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "qv-notify-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        std::filesystem::create_directory(dir_ + "/deep");
        WNDCLASSEX wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"ShellNotifyTest";
        RegisterClassEx(&wc);
        hwnd_ = CreateWindowEx(0, u"ShellNotifyTest", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        received.clear();
    }
    void TearDown() override {
        if (id_) SHChangeNotifyDeregister(id_);
        DestroyWindow(hwnd_);
        UnregisterClass(u"ShellNotifyTest", nullptr);
        std::filesystem::remove_all(dir_);
        if (!besideProgram_.empty()) std::filesystem::remove_all(besideProgram_);
    }
    void Watch(const std::string& folder, bool recursive) {
        LPITEMIDLIST pidl = ILFromPath(folder);
        SHChangeNotifyEntry entry{pidl, recursive ? TRUE : FALSE};
        id_ = SHChangeNotifyRegister(hwnd_, SHCNRF_ShellLevel | SHCNRF_InterruptLevel, SHCNE_ALLEVENTS, ChangeMessage, 1,
                                     &entry);
        ILFree(pidl);
        ASSERT_NE(0u, id_);
    }
    // Runs the message loop until n changes came.
    ::testing::AssertionResult WaitFor(std::size_t n) {
        return qv::test::AwaitCondition(
            std::to_string(n) + " changes", [&] { return received.size() >= n; }, [] {
                MSG msg;
                while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
                qv::test::AwaitNextMessage();
            });
    }
    // Runs the message loop until the change came.
    ::testing::AssertionResult AwaitChange(const TChange& change) {
        std::ostringstream what;
        what << change;
        return qv::test::AwaitCondition(
            what.str(), [&] { return std::find(received.begin(), received.end(), change) != received.end(); }, [] {
                MSG msg;
                while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
                qv::test::AwaitNextMessage();
            });
    }
    void Create(const std::string& path) { ::close(::open(path.c_str(), O_CREAT | O_RDONLY, 0644)); }
    void Write(const std::string& path) {
        int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_EQ(3, ::write(fd, "abc", 3));
        ::close(fd);
    }

    // A new folder in the test program's own folder, removed with the test's; empty when it
    // could not be made.
    std::string FolderBesideTheProgram() {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return {};
        std::string templ = (program.parent_path() / "qv-notify-XXXXXX").string();
        if (!::mkdtemp(templ.data())) return {};
        besideProgram_ = templ;
        return besideProgram_;
    }

    std::string dir_;
    std::string besideProgram_;
    HWND hwnd_ = nullptr;
    ULONG id_ = 0;
};

TEST_F(ShellChangeNotifyTest, OneNotificationPerChangeWithItsItems) {
    Watch(dir_, false);
    std::string a = dir_ + "/a.txt", b = dir_ + "/b.txt";
    Create(a);
    ASSERT_TRUE(WaitFor(1));
    Write(a);
    ASSERT_TRUE(WaitFor(2));
    ::chmod(a.c_str(), 0600);
    ASSERT_TRUE(WaitFor(3));
    std::rename(a.c_str(), b.c_str());
    ASSERT_TRUE(WaitFor(4));
    ::unlink(b.c_str());
    ASSERT_TRUE(WaitFor(5));
    ::mkdir((dir_ + "/made").c_str(), 0700);
    ASSERT_TRUE(WaitFor(6));
    Create(dir_ + "/deep/not-watched");  // below, but the registration is not recursive
    ::rmdir((dir_ + "/made").c_str());
    ASSERT_TRUE(WaitFor(7));
    std::vector<TChange> expected = {
        {SHCNE_CREATE, a, ""},       {SHCNE_UPDATEITEM, a, ""},          {SHCNE_ATTRIBUTES, a, ""},
        {SHCNE_RENAMEITEM, a, b},    {SHCNE_DELETE, b, ""},              {SHCNE_MKDIR, dir_ + "/made", ""},
        {SHCNE_RMDIR, dir_ + "/made", ""},
    };
    EXPECT_EQ(expected, received);
}

TEST_F(ShellChangeNotifyTest, ARecursiveRegistrationSeesTheSubtreeAndNewFolders) {
    Watch(dir_, true);
    Create(dir_ + "/deep/x");
    ASSERT_TRUE(WaitFor(1));
    ::mkdir((dir_ + "/deep/newer").c_str(), 0700);
    ASSERT_TRUE(WaitFor(2));
    Create(dir_ + "/deep/newer/y");
    ASSERT_TRUE(WaitFor(3));
    std::vector<TChange> expected = {
        {SHCNE_CREATE, dir_ + "/deep/x", ""},
        {SHCNE_MKDIR, dir_ + "/deep/newer", ""},
        {SHCNE_CREATE, dir_ + "/deep/newer/y", ""},
    };
    EXPECT_EQ(expected, received);
    EXPECT_TRUE(SHChangeNotifyDeregister(id_));
    EXPECT_FALSE(SHChangeNotifyDeregister(id_));
    id_ = 0;
    EXPECT_EQ(nullptr, SHChangeNotification_Lock(reinterpret_cast<HANDLE>(NativeUInt(0x1234)), 0, nullptr, nullptr));
}

// A registered folder's path also goes when a folder above it is renamed or moved, which the
// folder's own watch never hears of: the registration is told of the folder that went, with
// its new name when the move stays within the folders it watches.
TEST_F(ShellChangeNotifyTest, ARenameOrMoveOfTheRegisteredFolderOrOneAboveItIsTold) {
    const std::string base = dir_ + "/base";
    const struct {
        const char* what;
        std::string registered, from, to;
        TChange expected;
    } cases[] = {
        {"the folder itself renamed", base + "/up/shown", base + "/up/shown", base + "/up/renamed",
         {SHCNE_RENAMEFOLDER, base + "/up/shown", base + "/up/renamed"}},
        {"its parent renamed", base + "/up/shown", base + "/up", base + "/over", {SHCNE_RENAMEFOLDER, base + "/up", base + "/over"}},
        {"a folder two levels up renamed", base + "/up/shown", base, dir_ + "/base2", {SHCNE_RENAMEFOLDER, base, dir_ + "/base2"}},
        {"its parent moved into a folder not watched", base + "/up/shown", base + "/up", dir_ + "/deep/up",
         {SHCNE_RMDIR, base + "/up", ""}},
        {"a link on its way renamed", base + "/link/shown", base + "/link", base + "/link2",
         {SHCNE_RENAMEFOLDER, base + "/link", base + "/link2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& made : {base, dir_ + "/base2", dir_ + "/deep/up"}) std::filesystem::remove_all(made);
        std::filesystem::create_directories(base + "/up/shown");
        std::filesystem::create_directory_symlink("up", base + "/link");
        received.clear();
        Watch(c.registered, false);
        ASSERT_EQ(0, std::rename(c.from.c_str(), c.to.c_str()));
        ASSERT_TRUE(WaitFor(1));
        EXPECT_EQ(c.expected, received.front());
        SHChangeNotifyDeregister(id_);
        id_ = 0;
    }
}

// The watch follows the registered path: a folder that another program replaced (removed or
// moved away, and made anew under the same name, at once or later) is watched in its place, and
// a file made in it afterwards is told.
TEST_F(ShellChangeNotifyTest, AReplacedFolderIsWatchedInItsPlace) {
    const std::string shown = dir_ + "/shown";
    const struct {
        const char* what;
        std::function<void()> replace;
    } cases[] = {
        {"removed and made anew", [&] {
             std::filesystem::remove_all(shown);
             std::filesystem::create_directory(shown);
         }},
        {"moved away and made anew", [&] {
             std::filesystem::rename(shown, shown + ".old");
             std::filesystem::create_directory(shown);
         }},
        {"removed, and made anew once the removal was told", [&] {
             std::filesystem::remove_all(shown);
             ASSERT_TRUE(WaitFor(1));
             std::filesystem::create_directory(shown);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(shown + ".old");
        std::filesystem::remove_all(shown);
        std::filesystem::create_directory(shown);
        Create(shown + "/before.txt");
        received.clear();
        Watch(shown, false);
        c.replace();
        // The new folder is told as updated once it is watched: what it held before is read
        // then, and what is made in it afterwards is told.
        const TChange watched{SHCNE_UPDATEDIR, shown, ""};
        ASSERT_TRUE(AwaitChange(watched));
        Create(shown + "/after.txt");
        EXPECT_TRUE(AwaitChange({SHCNE_CREATE, shown + "/after.txt", ""}));
        SHChangeNotifyDeregister(id_);
        id_ = 0;
    }
}

// Reads as a user who cannot read a folder of mode 0311 while it lives: root reads every folder,
// so a test run as root reads as nobody on this thread (the file-system identity is the
// thread's own); anyone else cannot read such a folder of their own.
class TReadingAsUnprivileged {
public:
    TReadingAsUnprivileged() : root_(::geteuid() == 0) {
        if (!root_) return;
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    ~TReadingAsUnprivileged() {
        if (!root_) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }

private:
    const bool root_;
};

// Makes a folder at APath that has the number AInode on the disk, as a file system gives a freed
// number to a folder made after the removal: new folders are made beside it until one gets the
// number (a number below it that another program freed goes to an earlier one) and that one is
// renamed to APath. False when none got it.
bool MakeFolderWithNumber(const std::string& APath, ino_t AInode) {
    std::vector<std::string> spares;
    bool made = false;
    for (int i = 0; i < 64 && !made; ++i) {
        const std::string spare = APath + ".new" + std::to_string(i);
        if (::mkdir(spare.c_str(), 0755) != 0) break;
        struct stat st {};
        if (::stat(spare.c_str(), &st) == 0 && st.st_ino == AInode)
            made = ::rename(spare.c_str(), APath.c_str()) == 0;
        else
            spares.push_back(spare);
    }
    for (const std::string& spare : spares) ::rmdir(spare.c_str());
    return made;
}

// A folder under a parent its reader cannot read (no watch there tells of the names in it) is
// removed and made anew, and the new folder gets the removed one's number on the disk: the
// watch that told of its own removal is not taken for the new folder's, which is watched in its
// place, told as updated, and tells of a file made in it. A second folder in the same
// registration, under a readable parent, marks how far the reading has come: its changes are
// read from the same queue after those made before them.
// The folders lie on the disk the test program was built on, not in the temporary folder: a
// disk kept in memory (tmpfs) never gives a removed folder's number to a new one.
TEST_F(ShellChangeNotifyTest, AFolderMadeAnewWithTheRemovedOnesNumberIsWatchedInItsPlace) {
    const std::string base = FolderBesideTheProgram();
    ASSERT_FALSE(base.empty());
    const std::string parent = base + "/unreadable", shown = parent + "/shown", marks = base + "/deep";
    std::filesystem::create_directory(marks);
    ASSERT_EQ(0, ::chmod(base.c_str(), 0755));
    std::filesystem::create_directory(parent);
    std::filesystem::create_directory(shown);
    ASSERT_EQ(0, ::chmod(parent.c_str(), 0311));
    // Readable again at the end, however the test ends, so the folder can be removed.
    struct TReadableAgain {
        std::string path;
        ~TReadableAgain() { ::chmod(path.c_str(), 0755); }
    } readableAgain{parent};
    struct stat before {};
    ASSERT_EQ(0, ::stat(shown.c_str(), &before));
    {
        TReadingAsUnprivileged reader;
        LPITEMIDLIST pidls[] = {ILFromPath(shown), ILFromPath(marks)};
        SHChangeNotifyEntry entries[] = {{pidls[0], FALSE}, {pidls[1], FALSE}};
        id_ = SHChangeNotifyRegister(hwnd_, SHCNRF_ShellLevel | SHCNRF_InterruptLevel, SHCNE_ALLEVENTS, ChangeMessage,
                                     2, entries);
        ILFree(pidls[0]);
        ILFree(pidls[1]);
        ASSERT_NE(0u, id_);
    }
    ASSERT_EQ(0, ::rmdir(shown.c_str()));
    if (!MakeFolderWithNumber(shown, before.st_ino))
        GTEST_SKIP() << "the file system gave the removed folder's number to none of the folders made after it";
    Create(marks + "/1.txt");
    {
        TReadingAsUnprivileged reader;
        ASSERT_TRUE(AwaitChange({SHCNE_CREATE, marks + "/1.txt", ""}));
    }
    auto told = [](const TChange& AChange) {
        return std::find(received.begin(), received.end(), AChange) != received.end();
    };
    EXPECT_TRUE(told({SHCNE_UPDATEDIR, shown, ""})) << "the new folder is watched";
    Create(shown + "/after.txt");
    Create(marks + "/2.txt");
    {
        TReadingAsUnprivileged reader;
        ASSERT_TRUE(AwaitChange({SHCNE_CREATE, marks + "/2.txt", ""}));
    }
    EXPECT_TRUE(told({SHCNE_CREATE, shown + "/after.txt", ""})) << "a file made in the new folder is told";
}

// A parent busy with more changes than a queue holds, while the program reads none of them,
// cannot make the registered folder's own change go unheard: it is told, and a queue that
// overflowed has every registered folder read again.
TEST_F(ShellChangeNotifyTest, ABusyParentLosesNoChangeOfTheRegisteredFolder) {
    const std::string shown = dir_ + "/shown";
    std::filesystem::create_directory(shown);
    Watch(shown, false);
    const std::string busy = dir_;
    for (int i = 0; i < 20000; ++i) Create(busy + "/f" + std::to_string(i));
    for (int i = 0; i < 20000; ++i) ::unlink((busy + "/f" + std::to_string(i)).c_str());
    Create(shown + "/made.txt");
    EXPECT_TRUE(AwaitChange({SHCNE_CREATE, shown + "/made.txt", ""}));
    EXPECT_TRUE(AwaitChange({SHCNE_UPDATEDIR, shown, ""})) << "the folder is read again after the overflow above it";
}

// A flush posts what the system has seen so far before it returns: the window finds the change
// in its queue at once, without waiting for the next reading.
TEST_F(ShellChangeNotifyTest, AFlushPostsTheChangesSeenSoFarAtOnce) {
    Watch(dir_, false);
    Create(dir_ + "/now.txt");
    SHChangeNotify(0, SHCNF_FLUSH, nullptr, nullptr);
    MSG msg;
    while (PeekMessage(&msg, hwnd_, ChangeMessage, ChangeMessage, PM_REMOVE)) DispatchMessage(&msg);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ((TChange{SHCNE_CREATE, dir_ + "/now.txt", ""}), received.front());
}

}  // namespace

namespace {

TEST(ShellChangeNotifyExports, FoundInTheShellModuleByOrdinalOrName) {
    HMODULE shell = LoadLibrary(u"shell32");
    ASSERT_NE(nullptr, shell);
    EXPECT_EQ(reinterpret_cast<FARPROC>(&SHChangeNotifyRegister), GetProcAddress(shell, MAKEINTRESOURCEA(2)));
    EXPECT_EQ(reinterpret_cast<FARPROC>(&SHChangeNotifyDeregister), GetProcAddress(shell, MAKEINTRESOURCEA(4)));
    EXPECT_EQ(reinterpret_cast<FARPROC>(&SHChangeNotification_Lock), GetProcAddress(shell, MAKEINTRESOURCEA(644)));
    EXPECT_EQ(reinterpret_cast<FARPROC>(&SHChangeNotification_Unlock), GetProcAddress(shell, MAKEINTRESOURCEA(645)));
    EXPECT_EQ(reinterpret_cast<FARPROC>(&SHChangeNotify), GetProcAddress(shell, "SHChangeNotify"));
    FreeLibrary(shell);
}

}  // namespace
