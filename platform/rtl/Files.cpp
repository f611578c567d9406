/*
 * Wraps POSIX and Linux calls for paths, folders, program arguments, environment, user and host
 * names, and the time zone. Splitting and expanding paths works on the text alone, while the file
 * operations turn names into bytes through Native just before the system call and report failure
 * as false. ForceDirectories builds on ExpandFileName, which in turn needs GetCurrentDir for
 * relative names. ParamStr and ParamCount share one argument list, kept for the life of the
 * process. CurrentTimeZoneBias adds up the parts that GetLocalTimeZone works out.
 */
#include "platform/rtl/Files.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PathBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Native(const String& name) { return PathTextToBytes(name); }

String::size_type LastDelimiter(const String& s) { return s.rfind(PathDelim); }

// stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
// neither kind. With wantDirectory false, whatever exists and is not a folder passes, devices and
// sockets included.
bool StatIs(const String& name, bool wantDirectory) {
    if (name.empty()) return false;
    struct stat st {};
    if (::stat(Native(name).c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) == wantDirectory;
}

// The whole argument vector as the kernel recorded it; read once.
const std::vector<String>& Arguments() {
    static const std::vector<String> args = [] {
        std::vector<String> result;
        // Each argument ends in a zero byte, so an empty argument in the middle keeps its place.
        // If the file cannot be opened, the list stays empty, which the callers have to handle.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        while (std::getline(in, arg, '\0')) result.push_back(PathBytesToText(arg));
        return result;
    }();
    return args;
}

}  // namespace

String ExtractFilePath(const String& fileName) {
    auto i = LastDelimiter(fileName);
    return i == String::npos ? String() : fileName.substr(0, i + 1);
}

String ExtractFileDir(const String& fileName) {
    auto i = LastDelimiter(fileName);
    if (i == String::npos) return String();
    // Keep the root's own delimiter: "/a" lies in "/", not in "".
    return fileName.substr(0, i == 0 ? 1 : i);
}

String ExtractFileName(const String& fileName) {
    auto i = LastDelimiter(fileName);
    return i == String::npos ? fileName : fileName.substr(i + 1);
}

String ExtractFileExt(const String& fileName) {
    // Searching for both characters keeps a dot in a folder name from counting: "/a.b/c" stops at
    // the slash and has no extension. A name such as ".profile" is all extension.
    auto i = fileName.find_last_of(u"./");
    if (i == String::npos || fileName[i] != ExtensionSeparatorChar) return String();
    return fileName.substr(i);
}

// The extension brings its own dot: "a.txt" with ".bak" gives "a.bak", and an empty extension
// strips the old one.
String ChangeFileExt(const String& fileName, const String& extension) {
    auto i = fileName.find_last_of(u"./");
    if (i == String::npos || fileName[i] != ExtensionSeparatorChar) return fileName + extension;
    return fileName.substr(0, i) + extension;
}

// An empty path comes back as "/", the root.
String IncludeTrailingPathDelimiter(const String& path) {
    if (!path.empty() && path.back() == PathDelim) return path;
    return path + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& path) {
    // Cutting the root's delimiter would turn "/" into the current folder.
    if (path.size() > 1 && path.back() == PathDelim) return path.substr(0, path.size() - 1);
    return path;
}

// Works without resolving links, so "link/.." becomes the folder that holds the link, wherever the
// link points. For example, "/a/./b//../c/" collects a and b, drops b, adds c and gives "/a/c/".
String ExpandFileName(const String& fileName) {
    if (fileName.empty()) return String();
    String full = fileName.front() == PathDelim ? fileName : IncludeTrailingPathDelimiter(GetCurrentDir()) + fileName;
    std::vector<String> parts;
    String::size_type start = 0;
    while (start <= full.size()) {
        auto end = full.find(PathDelim, start);
        if (end == String::npos) end = full.size();
        String part = full.substr(start, end - start);
        if (part == u"..") {
            // At the root there is nothing left to drop, so "/.." stays "/".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    String result;
    for (const auto& part : parts) result += PathDelim + part;
    if (result.empty()) return String(1, PathDelim);
    // A name that ended in a delimiter (or "." / "..") still names a folder.
    if (full.back() == PathDelim) result += PathDelim;
    return result;
}

bool FileExists(const String& fileName) { return StatIs(fileName, false); }

bool DirectoryExists(const String& directory) { return StatIs(directory, true); }

bool CreateDir(const String& directory) {
    return !directory.empty() && ::mkdir(Native(directory).c_str(), 0777) == 0;
}

bool RemoveDir(const String& directory) {
    return !directory.empty() && ::rmdir(Native(directory).c_str()) == 0;
}

bool ForceDirectories(const String& directory) {
    if (directory.empty()) throw EInOutError(u"Unable to create directory");
    // The trailing delimiter has to go, or ExtractFileDir would answer the same folder instead of
    // its parent: "/a/b/" would give "/a/b".
    String dir = ExcludeTrailingPathDelimiter(ExpandFileName(directory));
    if (DirectoryExists(dir)) return true;
    String parent = ExtractFileDir(dir);
    // Missing parents are made first, from the top down. The root is its own parent, so comparing
    // the two ends the recursion there.
    if (parent != dir && !parent.empty() && !ForceDirectories(parent)) return false;
    // Another process may have made it meanwhile; that is success too.
    return CreateDir(dir) || DirectoryExists(dir);
}

bool DeleteFile(const String& fileName) {
    // unlink removes a link itself, but a link to a folder is refused here because DirectoryExists
    // follows it.
    if (fileName.empty() || DirectoryExists(fileName)) return false;
    return ::unlink(Native(fileName).c_str()) == 0;
}

bool RenameFile(const String& oldName, const String& newName) {
    if (oldName.empty() || newName.empty()) return false;
    // Renaming never replaces an existing file: a move onto an existing name fails.
    std::string from = Native(oldName);
    std::string to = Native(newName);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two codes mean the flag or the call is not supported; other errors, such as an
    // existing target, are final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: check first, then rename.
    struct stat st {};
    // lstat looks at the name itself, so even a dangling link counts as taken.
    if (::lstat(to.c_str(), &st) == 0) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

String GetCurrentDir() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE only means the buffer is too small, so it doubles and tries again; other errors,
        // such as a deleted current folder, give an empty string.
        if (errno != ERANGE) return String();
        buffer.resize(buffer.size() * 2);
    }
    return PathBytesToText(buffer.data());
}

bool SetCurrentDir(const String& directory) {
    return !directory.empty() && ::chdir(Native(directory).c_str()) == 0;
}

String GetTempPath() {
    String dir = GetEnvironmentVariable(u"TMPDIR");
    if (dir.empty() || !DirectoryExists(dir)) dir = u"/tmp";
    return IncludeTrailingPathDelimiter(dir);
}

String ParamStr(Integer index) {
    if (index == 0) {
        std::vector<char> buffer(4096);
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        // readlink adds no closing zero, so the length comes from n. A completely filled buffer
        // may hold a cut-off path and falls through to the first argument.
        if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) return PathBytesToText(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        const auto& args = Arguments();
        return args.empty() ? String() : ExpandFileName(args[0]);
    }
    const auto& args = Arguments();
    if (index < 0 || static_cast<std::size_t>(index) >= args.size()) return String();
    return args[static_cast<std::size_t>(index)];
}

Integer ParamCount() {
    const auto& args = Arguments();
    // The first entry is the program itself: "prog a b" counts 2, and ParamStr takes 1 and 2 for
    // them.
    return args.empty() ? 0 : static_cast<Integer>(args.size() - 1);
}

String GetEnvironmentVariable(const String& name) {
    if (name.empty()) return String();
    const char* value = std::getenv(Native(name).c_str());
    return value ? PathBytesToText(value) : String();
}

String GetComputerName() {
    // A truncated host name may lack its closing zero; the zeroed buffer with one byte held back
    // supplies it.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return String();
    return Utf8ToString(buffer);
}

String GetUserName() {
    std::vector<char> buffer(16384);
    struct passwd pwd {};
    struct passwd* found = nullptr;
    // A user without an entry gives a zero result with found left null, so both are tested. The
    // name points into buffer and must be converted before that goes away.
    if (::getpwuid_r(::geteuid(), &pwd, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return Utf8ToString(found->pw_name);
    return GetEnvironmentVariable(u"USER");
}

namespace {

// Minutes west of UTC for the local time at t, and whether daylight time applies.
Integer BiasAt(std::time_t t, bool* daylight) {
    std::tm local {};
    ::localtime_r(&t, &local);
    if (daylight) *daylight = local.tm_isdst > 0;
    // tm_gmtoff counts seconds east, hence the sign change: 7200 for UTC+2 becomes -120.
    return static_cast<Integer>(-local.tm_gmtoff / 60);
}

}  // namespace

TLocalTimeZone GetLocalTimeZone() {
    ::tzset();
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    // Probe mid-January and mid-July of this year: one of them is standard time in either
    // hemisphere; the other shows the daylight shift if there is one.
    TLocalTimeZone zone;
    std::tm probe {};
    probe.tm_year = local.tm_year;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    // A negative value lets mktime decide whether daylight time applies on that date.
    probe.tm_isdst = -1;
    probe.tm_mon = 0;
    std::time_t january = std::mktime(&probe);
    // mktime has filled in the fields for January, its daylight flag included, so July starts from
    // a cleared structure.
    probe = {};
    probe.tm_year = local.tm_year;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    probe.tm_mon = 6;
    std::time_t july = std::mktime(&probe);
    bool janDst = false;
    bool julDst = false;
    Integer janBias = BiasAt(january, &janDst);
    Integer julBias = BiasAt(july, &julDst);
    bool nowDst = false;
    Integer nowBias = BiasAt(now, &nowDst);
    if (janDst == julDst) {
        zone.Bias = nowBias;
    } else {
        zone.HasDaylight = true;
        // With a January bias of 300 and a July daylight bias of 240, Bias is 300 and DaylightBias
        // is -60. In the southern hemisphere January is the daylight probe, so the roles swap.
        zone.Bias = janDst ? julBias : janBias;
        zone.DaylightBias = (janDst ? janBias : julBias) - zone.Bias;
    }
    zone.DaylightNow = zone.HasDaylight && nowDst;
    return zone;
}

Integer CurrentTimeZoneBias() {
    TLocalTimeZone zone = GetLocalTimeZone();
    return zone.Bias + (zone.DaylightNow ? zone.DaylightBias : 0);
}
