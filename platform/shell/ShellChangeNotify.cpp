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
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT PollInterval = 20;

struct TRegistration {
    HWND hwnd = nullptr;
    LONG events = 0;
    UINT message = 0;
    int fd = -1;
    std::map<int, std::pair<std::string, bool>> watches;  // descriptor -> folder, recursive
    // The folders registered themselves (not those below them): their own removal is told,
    // and their own move when no watched parent tells it (true: the parent is watched).
    std::map<int, bool> entries;
    // The folders above each registered one, each for the names of the next folder down: a
    // rename or removal up there takes the registered folder's path away, and inotify tells
    // nothing of it to the folder itself. Descriptor -> folder, names watched in it.
    std::map<int, std::pair<std::string, std::set<std::string>>> ancestors;
    // A move's first half waits for its second by cookie.
    std::map<uint32_t, std::pair<std::string, bool>> movedFrom;
    ~TRegistration() {
        if (fd >= 0) ::close(fd);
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

constexpr uint32_t AncestorMask = IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR | IN_MASK_ADD;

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
        if (const int wd = inotify_add_watch(r.fd, folder.c_str(), AncestorMask); wd >= 0) {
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

// A folder above a registered one: the folder on the way down renamed (its new name comes
// with the same cookie, told here or in another watched folder) or removed.
void DeliverToAncestor(TRegistration& r, const inotify_event& e) {
    auto ancestor = r.ancestors.find(e.wd);
    if (ancestor == r.ancestors.end() || e.len == 0) return;
    const auto& [folder, names] = ancestor->second;
    const std::string path = ChildPath(folder, e.name);
    if (e.mask & IN_MOVED_TO) {
        auto from = r.movedFrom.find(e.cookie);
        if (from == r.movedFrom.end()) return;  // moved in, and nothing here stood on it
        Post(r, from->second.second ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, from->second.first, path);
        r.movedFrom.erase(from);
        return;
    }
    if (!names.contains(e.name)) return;
    // A name on the way down is a folder, or a link to one: either way the way is gone.
    if (e.mask & IN_MOVED_FROM) r.movedFrom[e.cookie] = {path, true};
    else if (e.mask & IN_DELETE) Post(r, SHCNE_RMDIR, path);
}

void DeliverToWatch(TRegistration& r, const inotify_event& e) {
    auto watch = r.watches.find(e.wd);
    if (watch == r.watches.end()) return;
    if (auto entry = r.entries.find(e.wd); entry != r.entries.end()) {
        // The registered folder itself went: removed, or moved where its watched parent cannot
        // tell the new name.
        if ((e.mask & IN_DELETE_SELF) || ((e.mask & IN_MOVE_SELF) && !entry->second)) {
            r.entries.erase(entry);
            Post(r, SHCNE_RMDIR, watch->second.first);
            return;
        }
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

// A folder may be both watched and above another registered folder: the watch's own reading
// comes first, so a move it pairs is told once.
void Deliver(TRegistration& r, const inotify_event& e) {
    DeliverToWatch(r, e);
    DeliverToAncestor(r, e);
}

void Poll(HWND, UINT, UINT_PTR, DWORD) {
    for (auto& [id, r] : registrations) {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t n = ::read(r->fd, buffer, sizeof buffer);
            if (n <= 0) break;
            // Each event's length is checked against what was read before it is used.
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                auto* e = reinterpret_cast<inotify_event*>(buffer + at);
                ssize_t size = static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (at + size > n) break;
                Deliver(*r, *e);
                at += size;
            }
        }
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
    if (r->fd < 0) return 0;
    for (int i = 0; i < cEntries; ++i)
        if (auto path = ILToPath(pshcne[i].pidl))
            if (int wd = AddWatch(*r, *path, pshcne[i].fRecursive != FALSE); wd >= 0)
                r->entries[wd] = AddAncestorWatches(*r, *path);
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
