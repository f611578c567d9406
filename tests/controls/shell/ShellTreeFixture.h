#pragma once
// A folder tree on disk under a temporary HOME (with XDG_CONFIG_HOME and the XDG data folders
// inside it, holding a small MIME database): names with spaces and accents, one in Latin-1
// bytes, hidden files and folders, links to a file, a folder, nowhere and in loops, an
// unreadable folder, folders of only files, only subfolders and only hidden entries, and a
// folder of 10,000 files. Built once for a test suite; the environment is restored after it.

#include "controls/shell/cxShellCommon.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/shell/ShellIcons.h"
#include "platform/shell/ShellMimeTypes.h"
#include "platform/ui/AppEvnts.h"
#include "platform/ui/Forms.h"
#include "platform/win/Sync.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/AwaitMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

inline constexpr int ShellTreeManyFiles = 10000;
// The Latin-1 bytes of "latin-é.txt", which are not UTF-8.
inline const std::string ShellTreeLatin1Name = std::string("latin-") + char(0xE9) + ".txt";

class ShellTree {
public:
    static void Build() {
        std::string templ = (std::filesystem::temp_directory_path() / "qv-cxshell-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        Home() = templ;
        ::chmod(templ.c_str(), 0755);  // the unprivileged checks walk through it
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "QV_HKCU_FILE", "QV_HKLM_FILE"}) {
            const char* v = std::getenv(name);
            Saved().push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        ::setenv("HOME", Home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Home() + "/cfg").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Home() + "/data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (Home() + "/share").c_str(), 1);
        ::unsetenv("QV_HKCU_FILE");
        ::unsetenv("QV_HKLM_FILE");
        Write(Home() + "/share/mime/globs2", "50:text/plain:*.txt\n50:image/png:*.png\n");
        Write(Home() + "/share/mime/text/plain.xml",
              "<mime-type type=\"text/plain\"><comment>plain text</comment></mime-type>");
        ReloadMimeDatabase();
        RegistryReload();
        ReloadShellIcons();

        std::string t = Root();
        Write(t + "/plain.txt", "x");
        Write(t + "/empty.txt", "");
        Write(t + "/kb.txt", std::string(1025, 'k'));
        Write(t + "/with space \xC3\xA9.txt", "accent");
        Write(t + "/" + ShellTreeLatin1Name, "latin");
        Write(t + "/a", "lower");
        Write(t + "/A", "upper");
        Write(t + "/.hidden", "h");
        Write(t + "/.hiddendir/x.txt", "h");
        Write(t + "/sub/inner.txt", "i");
        Write(t + "/old.txt", "1970");
        SetModified(t + "/old.txt", 0);
        Write(t + "/readonly.txt", "r");
        ::chmod((t + "/readonly.txt").c_str(), 0444);
        Link("plain.txt", t + "/link-file");
        Link("sub", t + "/link-dir");
        Link("nowhere", t + "/dangling");
        Link("loop-b", t + "/loop-a");
        Link("loop-a", t + "/loop-b");
        Link("..", t + "/up");
        Write(t + "/locked/secret.txt", "s");
        ::chmod((t + "/locked").c_str(), 0);
        Write(t + "/onlyfiles/one.txt", "1");
        Write(t + "/onlyfiles/two.txt", "2");
        std::filesystem::create_directories(t + "/onlyfolders/f1");
        std::filesystem::create_directories(t + "/onlyfolders/f2");
        Write(t + "/onlyhidden/.secret", "s");
        std::filesystem::create_directories(t + "/onlyhidden/.cache");
        std::filesystem::create_directories(t + "/emptyfolder");
        std::filesystem::create_directories(t + "/many");
        for (int i = 0; i < ShellTreeManyFiles; ++i) Write(t + "/many/f" + std::to_string(100000 + i) + ".txt", "");
    }

    static void Remove() {
        ::chmod((Root() + "/locked").c_str(), 0700);
        std::filesystem::remove_all(Home());
        for (auto& [name, value] : Saved())
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        Saved().clear();
        ReloadMimeDatabase();
        RegistryReload();
        ReloadShellIcons();
    }

    // The icon lists are made once per process from the icon theme the data folders hold: a
    // view made before the environment changed (a test without the tree) would otherwise leave
    // the machine's theme in every later picture. No view lives between suites.
    static void ReloadShellIcons() { SetShellBuiltInIcons(ShellBuiltInIcons()); }

    static std::string& Home() {
        static std::string home;
        return home;
    }
    static std::string Root() { return Home() + "/tree"; }
    static std::string Path(const std::string& relative) { return relative.empty() ? Root() : Root() + "/" + relative; }

    // The absolute list of a path of the tree (relative to it), from the shell allocator.
    static PItemIDList Pidl(const std::string& relative) { return ILFromPath(Path(relative)); }

    static void Write(const std::string& file, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

private:
    static void Link(const std::string& target, const std::string& link) { ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str())); }
    static void SetModified(const std::string& file, time_t when) {
        struct timeval times[2] = {{when, 0}, {when, 0}};
        ::utimes(file.c_str(), times);
    }
    static std::vector<std::pair<std::string, std::optional<std::string>>>& Saved() {
        static std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        return saved;
    }
};

// A suite over the tree: built before its first test and removed after its last.
class ShellTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ShellTree::Build(); }
    static void TearDownTestSuite() { ShellTree::Remove(); }

    // Lists given out by a test, freed after it.
    PItemIDList Keep(PItemIDList APidl) {
        kept_.push_back(APidl);
        return APidl;
    }
    void TearDown() override {
        for (PItemIDList pidl : kept_) PidlFree(pidl);
        kept_.clear();
    }
    PItemIDList TreePidl(const std::string& relative) { return Keep(ShellTree::Pidl(relative)); }
    // The last item of a path's list, as a list relative to its folder.
    PItemIDList ChildPidl(const std::string& relative) { return Keep(PidlCopy(PidlLast(TreePidl(relative)))); }

    static TInterfacePtr<IShellFolder> FolderOf(LPCITEMIDLIST AAbsolute) {
        if (PidlSize(AAbsolute) == 0) return GetDesktopFolder();
        void* bound = nullptr;
        if (GetDesktopFolder()->BindToObject(AAbsolute, nullptr, IShellFolder::IID, &bound) != S_OK) return nullptr;
        return TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
    }

    std::vector<PItemIDList> kept_;
};

// Runs a check as an unprivileged user when the tests run as root (who reads every folder),
// in a child process; otherwise runs it here. Answers what the check answered.
template <typename F>
bool RunUnprivileged(F check) {
    if (::geteuid() != 0) return check();
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program of the system (mv, rmdir, rm) in a process of its own, as another program
// changing the folders would, and waits for its end. Answers whether it succeeded.
inline bool RunOtherProgram(std::vector<std::string> AArguments) {
    std::vector<char*> argv;
    for (std::string& argument : AArguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (child < 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The fixture's path of a relative one, as the views show it.
inline String TreeText(const std::string& relative) { return Utf8ToString(ShellTree::Path(relative)); }

// A wait that never ended within the safety net (HangLimit()): the run stops here, named as a
// hang rather than a failed check, since the hung code may hold the interface thread.
[[noreturn]] inline void ReportShellTestHang(const std::string& AWhat) {
    std::fprintf(stderr, "%s\n", qv::test::Hang(AWhat).message());
    std::fflush(stderr);
    std::abort();
}

// Stops the run as hung when the scope is not left within the safety net: for steps that
// would block the interface thread for good if the code under test deadlocked.
class ShellHangWatchdog {
public:
    explicit ShellHangWatchdog(const char* AWhat) : what_(AWhat), thread_([this] { Watch(); }) {}
    ~ShellHangWatchdog() {
        {
            std::lock_guard guard(lock_);
            left_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ShellHangWatchdog(const ShellHangWatchdog&) = delete;
    ShellHangWatchdog& operator=(const ShellHangWatchdog&) = delete;

private:
    void Watch() {
        std::unique_lock guard(lock_);
        if (!changed_.wait_for(guard, qv::test::HangLimit(), [this] { return left_; })) ReportShellTestHang(what_);
    }
    const char* what_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool left_ = false;
    std::thread thread_;
};

// Pumps messages (idle included) until the condition holds, however long the machine takes;
// only a wait beyond the safety net ends the run, as a hang. Answers true.
template <typename F>
bool PumpUntil(F ACondition) {
    // Idle handlers run without the loop then waiting for a message: the wait is the step's.
    TApplicationEvents keepAwake(nullptr);
    keepAwake.SetOnIdle([](TObject*, bool& Done) { Done = false; });
    const ::testing::AssertionResult done = qv::test::AwaitCondition("the awaited condition", ACondition, [] {
        Application->ProcessMessages();
        Application->HandleMessage();
        qv::test::AwaitNextMessage();
    });
    if (!done) ReportShellTestHang("the awaited condition");
    return true;
}

// Watches what reaches a view's window: the shell's change notifications and the folder's
// fills (each reading tells its count once). AAfter runs after the view has handled a message.
class ShellViewMessageTap {
public:
    explicit ShellViewMessageTap(TWinControl* AView, std::function<void(const TMessage& AMessage)> AAfter = {})
        : view_(AView), former_(AView->WindowProc()), after_(std::move(AAfter)) {
        view_->SetWindowProc([this](TMessage& Message) {
            const UINT message = Message.Msg;
            former_(Message);
            if (message == WM_CXSHELL_CHANGENOTIFY) ++notifications;
            if (message == WM_CXSHELL_SETITEMSCOUNT) ++fills;
            if (after_) after_(Message);
        });
    }
    ~ShellViewMessageTap() { view_->SetWindowProc(former_); }
    ShellViewMessageTap(const ShellViewMessageTap&) = delete;
    ShellViewMessageTap& operator=(const ShellViewMessageTap&) = delete;

    int notifications = 0;
    int fills = 0;

private:
    TWinControl* view_;
    TWndMethod former_;
    std::function<void(const TMessage&)> after_;
};

// A shell view whose scroll bars fail to follow its content once, when a test asks: the step
// the views run after an event's handler.
template <typename TView>
class TLayoutFailingView : public TView {
public:
    using TView::TView;
    bool failNextLayout = false;

protected:
    void SetScrollBarsParameters(bool AIsScrolling) override {
        if (failNextLayout) {
            failNextLayout = false;
            throw Exception(u"layout failed");
        }
        TView::SetScrollBarsParameters(AIsScrolling);
    }
};
