// Where a finished print job goes: the system's "lp" when it has a default destination, or a
// PDF file in $QV_PRINT_DIR (else the user's documents folder). Files are written under a
// temporary name and renamed when complete, so a failure leaves nothing behind.

#include "platform/win/PrintingInternal.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/PathBytes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to the child process, so that lp and lpstat see the same LPDEST and PRINTER as this
// program.
extern char** environ;

namespace PrintingInternal {

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    // An unset variable and an empty one look the same to the callers.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string FindOnPath(const std::string& program) {
    std::string path = Env("PATH");
    std::size_t start = 0;
    // For "/usr/bin:/bin", 13 characters long, the entries are 0 to 8 and 9 to 13; start then
    // becomes 14 and the loop ends. Empty entries are skipped.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

// Runs a program, answering its exit status (-1 when it could not run) and, bounded, what
// it wrote.
int Run(const std::vector<std::string>& args, std::string& output) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error share the pipe, so a failure message can quote whatever the
    // program printed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // A program that tries to read input gets end of file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The first argument is used as a path without a PATH search, so callers pass what FindOnPath
    // found.
    int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed before reading, or the loop below would
    // never see end of file.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    char buffer[512];
    ssize_t n;
    // Reading goes on after the limit so that the child does not block on a full pipe. The size is
    // tested before appending, so output that started empty can reach 4095 + 512 = 4607 bytes.
    while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        if (output.size() < 4096) output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit status and answers -1, like one that did not start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasDefaultDestination() {
    // Either variable settles the question without starting lpstat.
    if (!Env("LPDEST").empty() || !Env("PRINTER").empty()) return true;
    std::string lpstat = FindOnPath("lpstat");
    if (lpstat.empty()) return false;
    std::string output;
    return Run({lpstat, "-d"}, output) == 0 && output.find("system default destination:") != std::string::npos;
}

std::string DocumentsFolder() {
    std::string home = Env("HOME");
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    // A missing file is no error: the stream fails to open, the loop does not run and the
    // fallbacks below decide.
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With a home of /home/u, "$HOME/Papers" becomes "/home/u/Papers"; 5 is the length of
        // "$HOME". The folder's existence is not tested here but in Deliver.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty()) return value;
    }
    std::error_code ec;
    if (!home.empty() && fs::is_directory(home + "/Documents", ec)) return home + "/Documents";
    return home.empty() ? std::string(".") : home;
}

// A title fit for a file name.
std::string FileTitle(const String& title) {
    std::string name = StringToUtf8(title);
    // Works byte by byte. The cast matters where char is signed: the bytes of a multi-byte
    // character would be negative there and be replaced as control characters. "Q1/Q2" becomes
    // "Q1_Q2".
    for (auto& c : name)
        if (c == '/' || (static_cast<unsigned char>(c) < 0x20)) c = '_';
    return name.empty() ? std::string("Document") : name;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H.%M.%S", &local);
    return text;
}

// Writes the PDF beside its final name and renames it into place.
void WriteInPlace(const std::vector<TPrintPage>& pages, const String& title, const std::string& path) {
    fs::path target(path);
    std::string hidden = ".";
    // "report.pdf" is written as ".report.pdf.part" in the same folder, so the rename stays within
    // one file system and the final name appears only with complete contents.
    hidden += target.filename().string();
    hidden += ".part";
    std::string temporary = (target.parent_path() / hidden).string();
    try {
        WritePdf(pages, title, temporary);
        std::error_code ec;
        fs::rename(temporary, target, ec);
        if (ec) throw std::runtime_error("cannot write " + path + ": " + ec.message());
    } catch (...) {
        std::error_code ignored;
        // Removal reports through an error code rather than throwing, so the original exception is
        // the one passed on.
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace

// An explicit output file comes first, then lp, then a folder. The number of copies matters only
// to lp; the other two roads write one file.
void Deliver(const std::vector<TPrintPage>& pages, const String& title, int copies, const String& outputFile) {
    if (!outputFile.empty()) {
        WriteInPlace(pages, title, PathTextToBytes(outputFile));
        return;
    }
    std::string lp = FindOnPath("lp");
    if (!lp.empty() && HasDefaultDestination()) {
        char name[] = "/tmp/qv-print-XXXXXX.pdf";
        // Fills in the XXXXXX inside name itself, so name must be a writable array; 4 is the
        // length of ".pdf".
        int fd = mkstemps(name, 4);
        if (fd < 0) throw std::runtime_error(std::string("cannot create a spool file: ") + std::strerror(errno));
        close(fd);
        // Removes the spool file on return and on both throws below. Run waits for lp to exit, so
        // the file outlives the command that reads it.
        struct TRemove {
            const char* path;
            ~TRemove() { unlink(path); }
        } remove{name};
        WritePdf(pages, title, name);
        std::string output;
        // The arguments go to lp without a shell, so a title with spaces or quotes stays one
        // argument.
        int status = Run({lp, "-t", StringToUtf8(title), "-n", std::to_string(std::max(copies, 1)), name}, output);
        if (status != 0) {
            while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
            std::string message = "lp failed (exit status " + std::to_string(status) + ")";
            if (!output.empty()) {
                message += ": ";
                message += output;
            }
            throw std::runtime_error(message);
        }
        return;
    }
    std::string folder = Env("QV_PRINT_DIR");
    if (folder.empty()) folder = DocumentsFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw std::runtime_error("the folder " + folder + " does not exist");
    std::string base = folder + "/" + FileTitle(title) + " " + Timestamp();
    std::string path = base + ".pdf";
    // The time stamp counts whole seconds, so a second job with the same title in the same second
    // gets " (2)" added to its name.
    for (int n = 2; fs::exists(path, ec) && n < 1000; ++n) path = base + " (" + std::to_string(n) + ").pdf";
    WriteInPlace(pages, title, path);
}

}  // namespace PrintingInternal
