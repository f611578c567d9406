// ShellExecuteExW over xdg-open.

#include "platform/shell/ShellAPI.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/PathBytes.h"
#include "platform/win/Modules.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// Opens a file, an item list or a URL by reducing the request to one target string and handing it
// to a replaceable launcher. ShellExecuteExW checks a local target on disk first, then runs the
// launcher held by Launcher(), which SetShellLauncher can swap; the default starts the program and
// waits for it. Once the structure is accepted, the outcome is also written to hInstApp.
extern char** environ;

namespace {

bool SpawnAndWait(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null; the pointers before it borrow from
    // argv, which outlives the call.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // The opener hands the file on and ends quickly; waiting keeps no zombie behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TShellLauncher& Launcher() {
    static TShellLauncher launcher = &SpawnAndWait;
    return launcher;
}

bool IsUrl(const std::string& s) {
    auto colon = s.find("://");
    return colon != std::string::npos && colon > 0 && s.find('/') > colon;
}

}  // namespace

void SetShellLauncher(TShellLauncher launcher) { Launcher() = launcher ? std::move(launcher) : TShellLauncher(&SpawnAndWait); }

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (!info || info->cbSize < sizeof(SHELLEXECUTEINFOW)) return FALSE;
    auto fail = [info](NativeUInt code) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(code);
        return FALSE;
    };
    std::string verb = info->lpVerb ? StringToUtf8(info->lpVerb) : std::string();
    if (!verb.empty() && verb != "open") return fail(SE_ERR_NOASSOC);
    std::string target;
    // With the mask set, a non-null list wins over lpFile; a null one falls through to it.
    if ((info->fMask & SEE_MASK_IDLIST) && info->lpIDList) {
        auto path = ILToPath(static_cast<LPCITEMIDLIST>(info->lpIDList));
        if (!path) return fail(SE_ERR_FNF);
        target = *path;
    } else if (info->lpFile) {
        target = PathTextToBytes(info->lpFile);
        // "a.txt" with directory "/tmp" becomes "/tmp/a.txt"; without a directory, stat resolves
        // it against the current one.
        if (!IsUrl(target) && !target.empty() && target[0] != '/' && info->lpDirectory)
            target = PathTextToBytes(info->lpDirectory) + "/" + target;
    }
    if (target.empty()) return fail(SE_ERR_FNF);
    struct stat st {};
    if (!IsUrl(target) && ::stat(target.c_str(), &st) != 0) return fail(SE_ERR_FNF);
    if (!Launcher()({"xdg-open", target})) return fail(SE_ERR_NOASSOC);
    info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_SUCCESS);
    return TRUE;
}

namespace {

const bool shellApiExported = [] {
    RegisterModuleFunction(u"shell32", "ShellExecuteExW", &ShellExecuteExW);
    return true;
}();

}  // namespace
