// Change notification: inotify watches read from a timer of the message loop.

#include "platform/shell/ShellChangeNotify.h"

#include "platform/win/Modules.h"
#include "platform/win/Timers.h"

#include <cerrno>
#include <dirent.h>
#include <map>
#include <set>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT PollInterval = 20;

// A registered folder. The watch follows its path: a folder removed or moved away and another
// put under its name is watched in its place.
struct TEntry {
    std::string path;
    bool recursive = false;
    bool parentWatched = false;  // a move is told by the watched parent, with the new name
    int wd = -1;                 // the watch on the folder now at the path; -1 while none is
    dev_t device = 0;
    ino_t inode = 0;
};

struct TRegistration {
    HWND hwnd = nullptr;
    LONG events = 0;
    UINT message = 0;
    int fd = -1;  // the registered folders and the folders below them
    // The folders above the registered ones read into a queue of their own: a busy parent
    // (thousands of removals beside the registered folder) cannot overflow the queue that
    // tells of the folder itself.
    int ancestorFd = -1;
    std::map<int, std::pair<std::string, bool>> watches;  // descriptor -> folder, recursive
    std::vector<TEntry> entries;
    // The folders above each registered one, each for the names of the next folder down: a
    // rename or removal up there takes the registered folder's path away, and inotify tells
    // nothing of it to the folder itself. Descriptor -> folder, names watched in it.
    std::map<int, std::pair<std::string, std::set<std::string>>> ancestors;
    // A move's first half waits for its second by cookie.
    std::map<uint32_t, std::pair<std::string, bool>> movedFrom;
    ~TRegistration() {
        if (fd >= 0) ::close(fd);
        if (ancestorFd >= 0) ::close(ancestorFd);
    }
};

struct TPending {
    LONG event = 0;
    LPITEMIDLIST pidls[2] = {nullptr, nullptr};
    ~TPending() {
        ILFree(pidls[0]);
        ILFree(pidls[1]);
    }
};

std::map<ULONG, std::unique_ptr<TRegistration>> registrations;
std::map<NativeUInt, std::unique_ptr<TPending>> pending;
ULONG nextRegistration = 1;
NativeUInt nextLock = 0x5100;
UINT_PTR timer = 0;

constexpr uint32_t WatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

int AddWatch(TRegistration& r, const std::string& folder, bool recursive) {
    if (static_cast<int>(r.watches.size()) >= MaxRecursiveWatches) return -1;
    int wd = inotify_add_watch(r.fd, folder.c_str(), WatchMask | IN_ONLYDIR);
    if (wd < 0) return -1;
    r.watches[wd] = {folder, recursive};
    if (!recursive) return wd;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return wd;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (e->d_type == DT_DIR) AddWatch(r, folder + "/" + name, true);
    }
    closedir(dir);
    return wd;
}

constexpr uint32_t AncestorMask = IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR | IN_MASK_ADD;

// Watches every folder above APath for the name of the next one down; true when its parent is
// watched.
bool AddAncestorWatches(TRegistration& r, const std::string& APath) {
    bool parentWatched = false;
    std::string below = APath;
    while (below.size() > 1) {
        const std::size_t slash = below.rfind('/');
        if (slash == std::string::npos) break;
        const std::string folder = slash == 0 ? std::string("/") : below.substr(0, slash);
        const std::string name = below.substr(slash + 1);
        // A folder that cannot be watched (not readable) leaves its own child's moves untold;
        // the folders above it are still watched.
        if (const int wd = inotify_add_watch(r.ancestorFd, folder.c_str(), AncestorMask); wd >= 0) {
            auto& ancestor = r.ancestors[wd];
            ancestor.first = folder;
            ancestor.second.insert(name);
            if (below == APath) parentWatched = true;
        }
        below = folder;
    }
    return parentWatched;
}

std::string ChildPath(const std::string& AFolder, const char* AName) {
    return AFolder == "/" ? "/" + std::string(AName) : AFolder + "/" + AName;
}

void Post(TRegistration& r, LONG event, const std::string& first, const std::string& second = {}) {
    if (!(r.events & event)) return;
    auto p = std::make_unique<TPending>();
    p->event = event;
    p->pidls[0] = ILFromPath(first);
    if (!second.empty()) p->pidls[1] = ILFromPath(second);
    NativeUInt lock = nextLock++;
    pending[lock] = std::move(p);
    PostMessage(r.hwnd, r.message, static_cast<WPARAM>(lock), static_cast<LPARAM>(::getpid()));
}

bool IsBelowOrSame(const std::string& APath, const std::string& AFolder) {
    return APath == AFolder || (APath.size() > AFolder.size() && APath.compare(0, AFolder.size(), AFolder) == 0 &&
                                (AFolder == "/" || APath[AFolder.size()] == '/'));
}

// Stops watching a folder and the folders below it.
void Unwatch(TRegistration& r, const std::string& AFolder) {
    for (auto it = r.watches.begin(); it != r.watches.end();) {
        if (IsBelowOrSame(it->second.first, AFolder)) {
            inotify_rm_watch(r.fd, it->first);
            it = r.watches.erase(it);
        } else {
            ++it;
        }
    }
}

// Watches the folder now at the entry's path when it is not the one watched: true when a
// folder other than the one watched before is now watched, whose contents the window has not
// seen.
bool Rewatch(TRegistration& r, TEntry& entry) {
    struct stat now {};
    const bool there = ::stat(entry.path.c_str(), &now) == 0 && S_ISDIR(now.st_mode);
    if (there && entry.wd >= 0 && now.st_dev == entry.device && now.st_ino == entry.inode &&
        r.watches.contains(entry.wd))
        return false;
    Unwatch(r, entry.path);
    entry.wd = there ? AddWatch(r, entry.path, entry.recursive) : -1;
    entry.device = now.st_dev;
    entry.inode = now.st_ino;
    return entry.wd >= 0;
}

// After a change on the way down to the registered folders (or a change that may have been
// missed): the folders above are watched anew (a folder there may be a new one) and every
// registered path is watched where it now leads; a new folder there is told as an updated one.
void Refollow(TRegistration& r) {
    for (TEntry& entry : r.entries) {
        entry.parentWatched = AddAncestorWatches(r, entry.path);
        if (Rewatch(r, entry)) Post(r, SHCNE_UPDATEDIR, entry.path);
    }
}

// Events were lost (a queue overflowed): every registered folder is read again, and watched
// anew with the folders below it, since folders made meanwhile went unseen.
void Overflowed(TRegistration& r) {
    for (TEntry& entry : r.entries) {
        entry.parentWatched = AddAncestorWatches(r, entry.path);
        if (!Rewatch(r, entry) && entry.wd >= 0) AddWatch(r, entry.path, entry.recursive);
        Post(r, SHCNE_UPDATEDIR, entry.path);
    }
}

bool IsWatchedFolder(const TRegistration& r, const std::string& AFolder) {
    for (const auto& [wd, watch] : r.watches)
        if (watch.first == AFolder) return true;
    return false;
}

// A folder above a registered one: the folder on the way down renamed (its new name comes
// with the same cookie, told here or in another watched folder), removed, or put back.
void DeliverToAncestor(TRegistration& r, const inotify_event& e) {
    if (e.mask & IN_Q_OVERFLOW) {
        Overflowed(r);
        return;
    }
    auto ancestor = r.ancestors.find(e.wd);
    if (ancestor == r.ancestors.end()) return;
    if (e.mask & IN_IGNORED) {
        r.ancestors.erase(ancestor);
        return;
    }
    if (e.len == 0) return;
    const auto [folder, names] = ancestor->second;
    const std::string path = ChildPath(folder, e.name);
    if (e.mask & IN_MOVED_TO) {
        if (auto from = r.movedFrom.find(e.cookie); from != r.movedFrom.end()) {
            Post(r, from->second.second ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, from->second.first, path);
            r.movedFrom.erase(from);
        }
    }
    if (!names.contains(e.name)) return;
    // A name on the way down is a folder, or a link to one: either way the way is gone. A
    // folder also watched for itself tells its own moves.
    if ((e.mask & IN_MOVED_FROM) && !IsWatchedFolder(r, folder)) r.movedFrom[e.cookie] = {path, true};
    else if (e.mask & IN_DELETE) Post(r, SHCNE_RMDIR, path);
    Refollow(r);
}

void DeliverToWatch(TRegistration& r, const inotify_event& e) {
    if (e.mask & IN_Q_OVERFLOW) {
        Overflowed(r);
        return;
    }
    auto watch = r.watches.find(e.wd);
    if (watch == r.watches.end()) return;
    if (e.mask & IN_IGNORED) {
        r.watches.erase(watch);
        return;
    }
    for (TEntry& entry : r.entries) {
        if (entry.wd != e.wd || !(e.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) continue;
        // The registered folder itself went: removed, or moved where its watched parent cannot
        // tell the new name. The watch stays with the path, not with the folder that went.
        if ((e.mask & IN_DELETE_SELF) || !entry.parentWatched) Post(r, SHCNE_RMDIR, entry.path);
        // A watch that told of its own deletion watches nothing any more, though it stays listed
        // until its end is read: the folder now at the path is another one, even when the disk
        // gave it the removed folder's number.
        if (e.mask & IN_DELETE_SELF) r.watches.erase(watch);
        if (Rewatch(r, entry)) Post(r, SHCNE_UPDATEDIR, entry.path);
        return;
    }
    if (e.len == 0) return;
    auto [folder, recursive] = watch->second;
    std::string path = folder + "/" + e.name;
    bool isDir = e.mask & IN_ISDIR;
    if (e.mask & IN_CREATE) {
        if (isDir && recursive) AddWatch(r, path, true);
        Post(r, isDir ? SHCNE_MKDIR : SHCNE_CREATE, path);
    } else if (e.mask & IN_DELETE) {
        Post(r, isDir ? SHCNE_RMDIR : SHCNE_DELETE, path);
    } else if (e.mask & IN_MOVED_FROM) {
        r.movedFrom[e.cookie] = {path, isDir};
    } else if (e.mask & IN_MOVED_TO) {
        auto from = r.movedFrom.find(e.cookie);
        if (from != r.movedFrom.end()) {
            Post(r, isDir ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, from->second.first, path);
            r.movedFrom.erase(from);
        } else {
            Post(r, isDir ? SHCNE_MKDIR : SHCNE_CREATE, path);  // moved in from elsewhere
        }
    } else if (e.mask & IN_ATTRIB) {
        Post(r, SHCNE_ATTRIBUTES, path);
    } else if (e.mask & IN_CLOSE_WRITE) {
        Post(r, SHCNE_UPDATEITEM, path);
    }
}

// Reads every event waiting in one queue. Each event's length is checked against what was read
// before it is used.
template <typename Deliver>
void ReadQueue(TRegistration& r, int fd, Deliver deliver) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            auto* e = reinterpret_cast<inotify_event*>(buffer + at);
            const ssize_t size = static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (at + size > n) break;
            deliver(r, *e);
            at += size;
        }
    }
}

void Poll(HWND, UINT, UINT_PTR, DWORD) {
    for (auto& [id, r] : registrations) {
        // The folders' own queue first: a move out of a watched folder pairs with its arrival
        // above.
        ReadQueue(*r, r->fd, DeliverToWatch);
        ReadQueue(*r, r->ancestorFd, DeliverToAncestor);
        // A move whose second half never came left the watched folders: a deletion.
        for (auto& [cookie, from] : r->movedFrom) Post(*r, from.second ? SHCNE_RMDIR : SHCNE_DELETE, from.first);
        r->movedFrom.clear();
    }
}

}  // namespace

ULONG SHChangeNotifyRegister(HWND hwnd, int, LONG fEvents, UINT wMsg, int cEntries, const SHChangeNotifyEntry* pshcne) {
    if (!hwnd || cEntries <= 0 || !pshcne) return 0;
    auto r = std::make_unique<TRegistration>();
    r->hwnd = hwnd;
    r->events = fEvents;
    r->message = wMsg;
    r->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    r->ancestorFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (r->fd < 0 || r->ancestorFd < 0) return 0;
    for (int i = 0; i < cEntries; ++i) {
        auto path = ILToPath(pshcne[i].pidl);
        if (!path) continue;
        TEntry entry;
        entry.path = *path;
        entry.recursive = pshcne[i].fRecursive != FALSE;
        if (!Rewatch(*r, entry)) continue;
        entry.parentWatched = AddAncestorWatches(*r, entry.path);
        r->entries.push_back(entry);
    }
    if (r->watches.empty()) return 0;
    ULONG id = nextRegistration++;
    registrations[id] = std::move(r);
    if (!timer) timer = SetTimer(nullptr, 0, PollInterval, &Poll);
    return id;
}

BOOL SHChangeNotifyDeregister(ULONG ulID) {
    if (!registrations.erase(ulID)) return FALSE;
    if (registrations.empty() && timer) {
        KillTimer(nullptr, timer);
        timer = 0;
    }
    return TRUE;
}

HANDLE SHChangeNotification_Lock(HANDLE hChange, DWORD, LPITEMIDLIST** pppidl, LONG* plEvent) {
    auto it = pending.find(reinterpret_cast<NativeUInt>(hChange));
    if (it == pending.end()) return nullptr;
    if (pppidl) *pppidl = it->second->pidls;
    if (plEvent) *plEvent = it->second->event;
    return hChange;
}

BOOL SHChangeNotification_Unlock(HANDLE hLock) {
    return pending.erase(reinterpret_cast<NativeUInt>(hLock)) ? TRUE : FALSE;
}

void SHChangeNotify(LONG, UINT uFlags, const void*, const void*) {
    if (uFlags & SHCNF_FLUSH) Poll(nullptr, 0, 0, 0);
}

void RegisterShellChangeNotifyExports() {
    static const bool exported = [] {
        RegisterModuleFunction(u"shell32", "SHChangeNotifyRegister", &SHChangeNotifyRegister, 2);
        RegisterModuleFunction(u"shell32", "SHChangeNotifyDeregister", &SHChangeNotifyDeregister, 4);
        RegisterModuleFunction(u"shell32", "SHChangeNotification_Lock", &SHChangeNotification_Lock, 644);
        RegisterModuleFunction(u"shell32", "SHChangeNotification_Unlock", &SHChangeNotification_Unlock, 645);
        RegisterModuleFunction(u"shell32", "SHChangeNotify", &SHChangeNotify);
        return true;
    }();
    (void)exported;
}
