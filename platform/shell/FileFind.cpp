// File searches over opendir/readdir and lstat, and the conversions of file times.

#include "platform/shell/FileFind.h"
#include "platform/rtl/PathBytes.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr Int64 FileTimeEpochOffset = 11644473600LL;
constexpr Int64 TicksPerSecond = 10000000LL;

// The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined. High 1 and low 5 give 4294967301.
Int64 FileTimeTicks(const FILETIME& time) {
    return static_cast<Int64>((static_cast<UInt64>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOfTicks(Int64 ticks) {
    auto bits = static_cast<UInt64>(ticks);
    return FILETIME{static_cast<DWORD>(bits & 0xFFFFFFFFu), static_cast<DWORD>(bits >> 32)};
}

struct TFindSearch {
    DIR* dir = nullptr;
    std::string folder;
    std::string pattern;
};

struct TFindTable {
    // Guards both the map and the counter. FindNextFileW keeps it while it reads the directory, so
    // searches on different threads take turns.
    std::mutex lock;
    std::unordered_map<HANDLE, TFindSearch> searches;
    // Source of the handles. It only goes up, so a closed handle is not given out again and a
    // second FindClose on it answers FALSE.
    NativeInt next = 0x7F000000;
};

TFindTable& FindTable() {
    static TFindTable table;
    return table;
}

// Walks pattern and name together, case-sensitively and byte by byte, so '?' stands for one byte
// of the name's encoded form.
bool FindNameMatches(const char* pattern, const char* name) {
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            while (pattern[1] == '*') ++pattern;
            // Tries the rest of the pattern at each remaining position, the empty end included.
            // For "a*c" on "abc", "c" fails at "bc" and then matches at "c".
            for (const char* rest = name;; ++rest) {
                if (FindNameMatches(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name || (*pattern != '?' && *pattern != *name)) return false;
    }
    // The pattern is used up, so the name must be too: "a?" matches "ab" but not "abc".
    return !*name;
}

// The first class that applies decides alone: an owner without the write bit cannot write, even
// where the group or others could.
bool FindWritable(const struct stat& st) {
    if (st.st_uid == ::geteuid()) return st.st_mode & S_IWUSR;
    if (st.st_gid == ::getegid()) return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

void FillFindData(const std::string& name, const struct stat& st, WIN32_FIND_DATAW* data) {
    *data = WIN32_FIND_DATAW{};
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(st.st_mode)) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (!name.empty() && name[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
    // A link's own mode bits say nothing about writing to what it names, so links are left out.
    if (!FindWritable(st) && !S_ISLNK(st.st_mode)) attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL stands only by itself, when no other attribute was set.
    data->dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    auto size = S_ISDIR(st.st_mode) ? UInt64(0) : static_cast<UInt64>(st.st_size);
    // Sizes of 4 GB and more need both halves: 5368709120 bytes become high 1 and low 1073741824.
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    data->ftLastWriteTime = UnixTimeToFileTime(st.st_mtime);
    data->ftLastAccessTime = UnixTimeToFileTime(st.st_atime);
    data->ftCreationTime = UnixTimeToFileTime(st.st_ctime);
    String wide = PathBytesToText(name);
    // Cuts a long name to 259 characters. The structure was cleared above, so the last element
    // stays zero and ends the string.
    std::size_t count = std::min<std::size_t>(wide.size(), std::size(data->cFileName) - 1);
    std::copy_n(wide.begin(), count, data->cFileName);
}

// The next entry of the search that matches its pattern.
bool NextFound(TFindSearch& search, WIN32_FIND_DATAW* data) {
    // The directory stream keeps the position, so each call goes on after the entry found last.
    // "." and ".." come through like other entries.
    while (dirent* entry = readdir(search.dir)) {
        if (!FindNameMatches(search.pattern.c_str(), entry->d_name) && search.pattern != "*.*") continue;
        std::string path = search.folder + "/" + entry->d_name;
        struct stat st {};
        // An entry that can no longer be looked up, such as one deleted since readdir returned it,
        // is passed over and does not end the search.
        if (::lstat(path.c_str(), &st) != 0) continue;
        FillFindData(entry->d_name, st, data);
        return true;
    }
    return false;
}

}  // namespace

// Shifts the epoch first, then scales: 0 seconds gives 116444736000000000 ticks.
FILETIME UnixTimeToFileTime(Int64 seconds) { return FileTimeOfTicks((seconds + FileTimeEpochOffset) * TicksPerSecond); }

// The division drops the part below a second before the epoch is moved back.
Int64 FileTimeToUnixTime(const FILETIME& time) { return FileTimeTicks(time) / TicksPerSecond - FileTimeEpochOffset; }

HANDLE FindFirstFileW(const Char* fileName, WIN32_FIND_DATAW* findData) {
    if (!fileName || !findData) return INVALID_HANDLE_VALUE;
    std::string text = PathTextToBytes(fileName);
    std::size_t slash = text.rfind('/');
    TFindSearch search;
    search.folder = slash == std::string::npos ? std::string(".") : text.substr(0, slash);
    if (search.folder.empty()) search.folder = "/";
    search.pattern = slash == std::string::npos ? text : text.substr(slash + 1);
    // A path that ends in a slash names no entry, so it finds nothing.
    if (search.pattern.empty()) return INVALID_HANDLE_VALUE;
    if (search.pattern.find_first_of("*?") == std::string::npos) {
        // One name: looked up directly, as a search of a large folder for it would be slow.
        struct stat st {};
        std::string path = search.folder == "/" ? "/" + search.pattern : search.folder + "/" + search.pattern;
        if (::lstat(path.c_str(), &st) != 0) return INVALID_HANDLE_VALUE;
        FillFindData(search.pattern, st, findData);
        // The directory stream stays null here, and that is what makes FindNextFileW answer FALSE.
        // The handle is still entered in the table and needs FindClose.
        search.pattern.clear();  // the search is over after this entry
    } else {
        search.dir = opendir(search.folder.c_str());
        if (!search.dir) return INVALID_HANDLE_VALUE;
        // The first match is read before a handle exists, so a search without matches must close
        // its own directory.
        if (!NextFound(search, findData)) {
            closedir(search.dir);
            return INVALID_HANDLE_VALUE;
        }
    }
    auto& table = FindTable();
    std::lock_guard guard(table.lock);
    auto handle = reinterpret_cast<HANDLE>(table.next++);
    table.searches.emplace(handle, std::move(search));
    return handle;
}

BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData) {
    if (!findData) return FALSE;
    auto& table = FindTable();
    std::lock_guard guard(table.lock);
    auto it = table.searches.find(findFile);
    // A null stream marks a search for a single name, whose one entry FindFirstFileW has already
    // delivered.
    if (it == table.searches.end() || !it->second.dir) return FALSE;
    return NextFound(it->second, findData) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE findFile) {
    auto& table = FindTable();
    std::lock_guard guard(table.lock);
    auto it = table.searches.find(findFile);
    if (it == table.searches.end()) return FALSE;
    if (it->second.dir) closedir(it->second.dir);
    table.searches.erase(it);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
    if (!fileTime || !localFileTime) return FALSE;
    Int64 ticks = FileTimeTicks(*fileTime);
    // The zone offset is looked up for this very moment, so daylight saving follows the file's
    // date and not today's.
    auto seconds = static_cast<time_t>(ticks / TicksPerSecond - FileTimeEpochOffset);
    struct tm local {};
    if (!localtime_r(&seconds, &local)) return FALSE;
    *localFileTime = FileTimeOfTicks(ticks + static_cast<Int64>(local.tm_gmtoff) * TicksPerSecond);
    return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime) {
    if (!fileTime || !fatDate || !fatTime) return FALSE;
    // The fields are taken without any zone shift; a caller that wants local DOS times passes the
    // time through FileTimeToLocalFileTime first.
    auto seconds = static_cast<time_t>(FileTimeTicks(*fileTime) / TicksPerSecond - FileTimeEpochOffset);
    struct tm parts {};
    if (!gmtime_r(&seconds, &parts)) return FALSE;
    int year = parts.tm_year + 1900;
    // The year has seven bits counted from 1980, hence 2107 as the last. 2024-03-15 packs to (44
    // << 9) | (3 << 5) | 15 = 22639. Seconds are stored halved, so 31 becomes 15 and odd seconds
    // are lost.
    if (year < 1980 || year > 2107) return FALSE;
    *fatDate = static_cast<WORD>(((year - 1980) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    *fatTime = static_cast<WORD>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
    return TRUE;
}
