// Folder searches over opendir/readdir and stat.

#include "platform/rtl/FileSearch.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/PathBytes.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Lists a folder's entries that match a name pattern and turns each one's stat data into a
// TSearchRec. FindFirst splits the path, opens the folder and stores the state in the record's
// handle; Next, shared by FindFirst and FindNext, reads on until an entry matches and carries no
// excluded attribute. The open folder lives in the shared handle, so copies of a record advance
// the same search, and the folder closes when the last of them lets go.
struct TSearchState {
    DIR* dir = nullptr;
    std::string folder;   // with a trailing delimiter
    String pattern;
    ~TSearchState() {
        // A failed opendir leaves dir null, and closedir needs an open folder.
        if (dir) closedir(dir);
    }
};

namespace {

// Case-sensitive match of the whole name. A '*' tries the rest of the pattern at each later
// position: "*.txt" on "a.txt" fails at "a", then matches at ".txt". A '?' needs one character, so
// it does not match the end of the name.
bool Matches(const Char* pattern, const Char* name) {
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == u'*') {
            while (pattern[1] == u'*') ++pattern;
            for (const Char* rest = name;; ++rest) {
                if (Matches(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name || (*pattern != u'?' && *pattern != *name)) return false;
    }
    return !*name;
}

bool MatchesPattern(const String& pattern, const String& name) {
    if (pattern == u"*.*") return true;
    return Matches(pattern.c_str(), name.c_str());
}

// Seconds are halved to fit five bits: 2024-03-15 13:45:30 packs as 44, 3, 15, 13, 45, 15, giving
// 0x586F6DAF. Years before 1980 have no DOS form and give 0.
Integer DosDateTime(time_t t) {
    struct tm local {};
    localtime_r(&t, &local);
    if (local.tm_year < 80) return 0;
    return static_cast<Integer>((static_cast<unsigned>(local.tm_year - 80) << 25) | (static_cast<unsigned>(local.tm_mon + 1) << 21) |
                                (static_cast<unsigned>(local.tm_mday) << 16) | (static_cast<unsigned>(local.tm_hour) << 11) |
                                (static_cast<unsigned>(local.tm_min) << 5) | (static_cast<unsigned>(local.tm_sec) / 2));
}

TDateTime LocalDateTime(time_t t) {
    struct tm local {};
    localtime_r(&t, &local);
    TDateTime result = 0;
    // A leap second (60) is cut to 59 so that the time still encodes.
    TryEncodeDateTime(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                      static_cast<Word>(local.tm_mday), static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                      static_cast<Word>(std::min(local.tm_sec, 59)), 0, result);
    return result;
}

// From the permission bits of the class the process falls in (owner, group, others), so an
// entry without write permission reads as read-only even for a privileged process.
bool Writable(const struct stat& st) {
    if (st.st_uid == ::geteuid()) return st.st_mode & S_IWUSR;
    if (st.st_gid == ::getegid()) return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

// Fills F from the next entry that matches and is not excluded.
Integer Next(TSearchRec& F) {
    TSearchState* s = F.FindHandle.get();
    if (!s || !s->dir) return SearchNoMoreFiles;
    while (dirent* entry = readdir(s->dir)) {
        String name = PathBytesToText(entry->d_name);
        if (!MatchesPattern(s->pattern, name)) continue;
        // Built from the raw bytes of the entry, not from the converted name, so that stat gets
        // exactly what the folder holds.
        std::string path = s->folder + entry->d_name;
        struct stat st {}, link {};
        // An entry deleted since readdir saw it is passed over.
        if (::lstat(path.c_str(), &link) != 0) continue;
        bool isLink = S_ISLNK(link.st_mode);
        if (::stat(path.c_str(), &st) != 0) st = link;  // a dangling link is itself
        Integer attr = 0;
        if (S_ISDIR(st.st_mode)) attr |= faDirectory;
        if (entry->d_name[0] == '.') attr |= faHidden;
        if (isLink) attr |= faSymLink;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attr |= faSysFile;
        if (!Writable(st)) attr |= faReadOnly;
        // A plain writable file has collected no bit so far and is marked faArchive.
        if (attr == 0) attr = faArchive;
        if (attr & F.ExcludeAttr) continue;
        F.Name = name;
        F.Attr = attr;
        F.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<Int64>(st.st_size);
        F.Time = DosDateTime(st.st_mtime);
        F.TimeStamp = LocalDateTime(st.st_mtime);
        return 0;
    }
    return SearchNoMoreFiles;
}

}  // namespace

Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F) {
    FindClose(F);
    // Attr 0 excludes 0x1E: hidden, system, volume and folder entries. Read-only files, links and
    // archive files are not filtered by these bits.
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    auto state = std::make_shared<TSearchState>();
    String folder = ExtractFilePath(Path);
    state->pattern = ExtractFileName(Path);
    state->folder = PathTextToBytes(folder.empty() ? String(u"./") : folder);
    state->dir = opendir(state->folder.c_str());
    if (!state->dir) return errno == EACCES ? SearchAccessDenied : SearchPathNotFound;
    F.FindHandle = state;
    Integer result = Next(F);
    if (result != 0) {
        FindClose(F);
        return SearchFileNotFound;
    }
    return 0;
}

Integer FindNext(TSearchRec& F) { return Next(F); }

// FindNext on a closed record finds no handle and answers SearchNoMoreFiles.
void FindClose(TSearchRec& F) { F.FindHandle.reset(); }
