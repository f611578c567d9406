// Item identifier lists, the task allocator, special folders and the path conversions.

#include "platform/shell/ShlObj.h"
#include "platform/rtl/PathBytes.h"

#include "platform/shell/ShellMimeTypes.h"

#include "platform/rtl/CodePage.h"
#include "platform/win/Modules.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// ---- The task allocator

class TTaskAllocator : public IMalloc {
public:
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
        if (IID == IMalloc::IID || IID == IInterface::IID) {
            *Obj = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *Obj = nullptr;
        return E_NOINTERFACE;
    }
    // One allocator for the process: counting keeps the interface contract, nothing is freed.
    Integer _AddRef() override { return 1; }
    Integer _Release() override { return 1; }

    void* Alloc(std::size_t cb) override {
        // A request for 0 bytes still gets a block with an address of its own, though its size is
        // recorded as 0.
        void* p = std::malloc(cb ? cb : 1);
        if (!p) return nullptr;
        std::lock_guard guard(lock_);
        // The recorded size is what Available measures lists against, so memory that did not come
        // through here can't be parsed as a list.
        sizes_[p] = cb;
        return p;
    }
    void* Realloc(void* pv, std::size_t cb) override {
        if (!pv) return Alloc(cb);
        // The lock covers both realloc and the map. A block that moves gives up its old address,
        // which another thread's Alloc may receive at once; that thread can record it only after
        // the old entry is gone.
        std::lock_guard guard(lock_);
        auto it = sizes_.find(pv);
        if (it == sizes_.end()) return nullptr;
        void* p = std::realloc(pv, cb ? cb : 1);
        // A failed realloc leaves the old block valid, so its entry stays as well.
        if (!p) return nullptr;
        sizes_.erase(it);
        sizes_[p] = cb;
        return p;
    }
    void Free(void* pv) override {
        if (!pv) return;
        std::lock_guard guard(lock_);
        auto it = sizes_.find(pv);
        if (it == sizes_.end()) return;  // not ours: left alone rather than corrupting the heap
        // The entry goes before the memory does, under the same lock, so a new block at this
        // address can't lose its own entry.
        sizes_.erase(it);
        std::free(pv);
    }
    std::ptrdiff_t GetSize(void* pv) override {
        std::lock_guard guard(lock_);
        auto it = sizes_.find(pv);
        return it == sizes_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    // Tests for >= 0 because a block of size 0 is ours too; only an unknown address gives -1.
    int DidAlloc(void* pv) override { return GetSize(pv) >= 0 ? 1 : 0; }
    // Bytes from p to the end of the block that holds it (lists are often walked from an
    // item inside another list); nothing for memory of no block.
    std::optional<std::size_t> Available(const void* p) {
        std::lock_guard guard(lock_);
        // upper_bound finds the first block that starts after p, so the one before it is the only
        // block that can hold p. With 20 bytes at 1000, p = 1005 has 15 left, while p = 1020 is
        // already outside.
        auto it = sizes_.upper_bound(const_cast<void*>(p));
        if (it == sizes_.begin()) return std::nullopt;
        --it;
        auto base = static_cast<const Byte*>(it->first), at = static_cast<const Byte*>(p);
        if (at < base || at >= base + it->second) return std::nullopt;
        return static_cast<std::size_t>(base + it->second - at);
    }
    void HeapMinimize() override {}

private:
    std::mutex lock_;
    // Ordered by address, which the search in Available relies on; a hash map could not find the
    // block around an inner pointer.
    std::map<void*, std::size_t> sizes_;
};

TTaskAllocator& Allocator() {
    static TTaskAllocator* allocator = new TTaskAllocator;  // outlives every static that frees lists
    return *allocator;
}

// ---- Folders


std::string ConfigHome() {
    std::string v = ShellEnvVar("XDG_CONFIG_HOME");
    // A variable set to nothing counts as unset, since ShellEnvVar gives "" for both.
    return v.empty() ? ShellHomeFolder() + "/.config" : v;
}

// XDG_DESKTOP_DIR="$HOME/Desktop" and the like from user-dirs.dirs.
std::string UserDir(const std::string& key, const std::string& fallback) {
    // The file is read on each call, so a changed setting takes effect without a restart.
    std::ifstream in(ConfigHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // The key has to start the line and be followed directly by "=", so commented-out lines
        // don't match.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With the home folder /home/u, "$HOME/Docs" becomes /home/u/Docs; the 5 is the length of
        // "$HOME".
        if (value.rfind("$HOME", 0) == 0) value = ShellHomeFolder() + value.substr(5);
        // An empty or relative value is passed over and the search goes on; if no line serves, the
        // fallback below the home folder is used.
        if (!value.empty() && value[0] == '/') return value;
    }
    return ShellHomeFolder() + "/" + fallback;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// ---- Items

// Splits a list into items, checking every count against the end of its block.
std::optional<std::vector<TShellItem>> Parse(LPCITEMIDLIST pidl, bool relative = false) {
    if (!pidl) return std::nullopt;
    auto available = Allocator().Available(pidl);
    // Null also comes back for memory the task allocator did not hand out, as its end is unknown.
    // Two bytes are the least a list needs, for its end mark.
    if (!available || *available < 2) return std::nullopt;
    std::size_t size = *available;
    auto* bytes = reinterpret_cast<const Byte*>(pidl);
    std::vector<TShellItem> items;
    std::size_t at = 0, end = size;
    for (;;) {
        if (at + 2 > end) return std::nullopt;
        // The count is little-endian and includes its own two bytes and the kind: an entry named
        // "Music" has 3 + 5 = 8, stored as 08 00.
        std::size_t cb = bytes[at] | (std::size_t(bytes[at + 1]) << 8);
        if (cb == 0) break;
        // A count below 3 could not hold its own header, and one larger than the rest of the block
        // would read past it.
        if (cb < 3 || cb > end - at || static_cast<int>(items.size()) >= MaxIdListItems) return std::nullopt;
        Byte kind = bytes[at + 2];
        std::string name(reinterpret_cast<const char*>(bytes + at + 3), cb - 3);
        // An absolute list starts with a root kind and goes on with entries only. A relative one
        // may also start with an entry, or with a root as the desktop's own children do.
        bool position = items.empty() ? (relative || kind != ItemEntry) : (kind == ItemEntry);
        if (kind < ItemHome || kind > ItemEntry || !position) return std::nullopt;
        // Names become path components in ILToPath, where a slash, a zero byte, "." or ".." would
        // lead to a different place than the item names.
        if ((kind == ItemEntry || kind == ItemDesktopEntry) && (name.empty() || name.find('/') != std::string::npos ||
                                                               name.find('\0') != std::string::npos || name == "." || name == ".."))
            return std::nullopt;
        items.push_back({kind, std::move(name)});
        at += cb;
    }
    return items;
}

LPITEMIDLIST Build(const std::vector<TShellItem>& items) {
    std::size_t size = 2;
    for (auto& item : items) size += 3 + item.name.size();
    // The same limit as in Parse, so a list that was built is not refused later for its length.
    if (items.size() > static_cast<std::size_t>(MaxIdListItems)) return nullptr;
    auto* bytes = static_cast<Byte*>(Allocator().Alloc(size));
    if (!bytes) return nullptr;
    std::size_t at = 0;
    for (auto& item : items) {
        std::size_t cb = 3 + item.name.size();
        // The count has 16 bits, which leaves at most 65532 bytes for a name. The unfinished block
        // is freed before giving up.
        if (cb > 0xFFFF) {
            Allocator().Free(bytes);
            return nullptr;
        }
        // Low byte first, as Parse reads it: a name of 300 bytes has the count 303 and is stored
        // as 2F 01.
        bytes[at] = Byte(cb);
        bytes[at + 1] = Byte(cb >> 8);
        bytes[at + 2] = item.kind;
        std::memcpy(bytes + at + 3, item.name.data(), item.name.size());
        at += cb;
    }
    // A count of zero ends the list. With no items these two bytes are the whole list, which
    // stands for the desktop.
    bytes[at] = bytes[at + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

// Puts the root item first and adds one entry per path step; empty steps and "." drop out, so
// "/Music//x/./y" gives the root, "Music", "x" and "y".
std::vector<TShellItem> Components(const std::string& path, Byte first) {
    std::vector<TShellItem> items{{first, {}}};
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        std::string part = path.substr(at, next - at);
        if (!part.empty() && part != ".") items.push_back({ItemEntry, part});
        at = next + 1;
    }
    return items;
}

}  // namespace

std::optional<std::vector<TShellItem>> ParseIdList(LPCITEMIDLIST pidl, bool relative) { return Parse(pidl, relative); }
LPITEMIDLIST BuildIdList(const std::vector<TShellItem>& items) { return Build(items); }

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    *ppMalloc = &Allocator();
    return S_OK;
}

// Shares its allocator with the identifier lists, so CoTaskMemFree and ILFree release the same
// kind of block.
void* CoTaskMemAlloc(std::size_t cb) { return Allocator().Alloc(cb); }
void CoTaskMemFree(void* pv) { Allocator().Free(pv); }

std::string ShellEnvVar(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string ShellHomeFolder() {
    std::string home = ShellEnvVar("HOME");
    // Callers append "/" and a name, and ILFromPath compares prefixes; a trailing slash would
    // upset both.
    return home.empty() ? std::string("/") : WithoutTrailingSlash(home);
}

std::string ShellDesktopFolder() { return UserDir("XDG_DESKTOP_DIR", "Desktop"); }

std::optional<std::string> ShellSpecialFolderPath(int csidl) {
    // The create flag only has to be masked off to find the folder; nothing is created here.
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_DESKTOP: case CSIDL_DESKTOPDIRECTORY: return ShellDesktopFolder();
    case CSIDL_PERSONAL: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_DRIVES: return std::string("/");
    case CSIDL_APPDATA: return ConfigHome();
    case CSIDL_LOCAL_APPDATA: {
        std::string v = ShellEnvVar("XDG_DATA_HOME");
        return v.empty() ? ShellHomeFolder() + "/.local/share" : v;
    }
    case CSIDL_COMMON_APPDATA: {
        std::string dirs = ShellEnvVar("XDG_DATA_DIRS");
        if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
        // Takes the first folder of the colon-separated list: the default gives
        // "/usr/local/share". Without a colon the whole text is used.
        return WithoutTrailingSlash(dirs.substr(0, dirs.find(':')));
    }
    case CSIDL_PROFILE: return ShellHomeFolder();
    default: return std::nullopt;
    }
}

// Sizes, counts and copies take a folder-relative list (the child items a folder enumerates) as
// well as an absolute one.
std::optional<std::size_t> ILValidSize(LPCITEMIDLIST pidl) {
    auto items = Parse(pidl, true);
    if (!items) return std::nullopt;
    // Counts the bytes the list uses, end mark included, which can be fewer than its block holds.
    std::size_t size = 2;
    for (auto& item : *items) size += 3 + item.name.size();
    return size;
}

int ILItemCount(LPCITEMIDLIST pidl) {
    auto items = Parse(pidl, true);
    // -1 means a malformed list; 0 is a valid answer, the desktop's empty list.
    return items ? static_cast<int>(items->size()) : -1;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST pidl) {
    auto items = Parse(pidl, true);
    return items ? Build(*items) : nullptr;
}

void ILFree(LPITEMIDLIST pidl) { Allocator().Free(pidl); }

LPITEMIDLIST ILFromPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return nullptr;
    std::string home = ShellHomeFolder();
    // Comparing with home + "/" keeps "/home/u2" from passing as part of "/home/u". A home of "/"
    // is left out because it would claim all paths.
    if (home != "/" && (path == home || path.rfind(home + "/", 0) == 0))
        return Build(Components(path.substr(home.size()), ItemHome));
    return Build(Components(path, ItemFileSystem));
}

std::optional<std::string> ILToPath(LPCITEMIDLIST pidl) {
    // Parsed as an absolute list: one that starts with a plain entry has no folder to start from
    // and is refused.
    auto items = Parse(pidl);
    if (!items) return std::nullopt;
    if (items->empty()) return ShellDesktopFolder();
    std::string path;
    switch ((*items)[0].kind) {
    case ItemHome: path = ShellHomeFolder(); break;
    // Starts from nothing because the loop puts a slash before each name: "usr" gives "/usr". If
    // no entry follows, the last line turns the empty text into "/".
    case ItemFileSystem: path = ""; break;
    case ItemDesktopEntry: path = ShellDesktopFolder() + "/" + (*items)[0].name; break;
    default: return std::nullopt;
    }
    for (std::size_t i = 1; i < items->size(); ++i) path += "/" + (*items)[i].name;
    return path.empty() ? std::string("/") : path;
}

BOOL ILIsParent(LPCITEMIDLIST parent, LPCITEMIDLIST child, BOOL immediate) {
    auto p = Parse(parent), c = Parse(child);
    // Lists of equal length go on, so without immediate a list counts as a parent of itself.
    if (!p || !c || p->size() > c->size()) return FALSE;
    if (immediate && c->size() != p->size() + 1) return FALSE;
    // Compares items, not paths: a folder listed from the home root and the same folder listed
    // from the file system root don't match.
    for (std::size_t i = 0; i < p->size(); ++i)
        if ((*p)[i].kind != (*c)[i].kind || (*p)[i].name != (*c)[i].name) return FALSE;
    return TRUE;
}

HRESULT SHGetFolderLocation(void*, int csidl, void*, DWORD, LPITEMIDLIST* ppidl) {
    if (!ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    int folder = csidl & ~CSIDL_FLAG_CREATE;
    // The desktop, the file system root and the home folder have fixed lists of their own; the
    // desktop's is empty and not the path of its folder. Other folders go through their path.
    if (folder == CSIDL_DESKTOP) *ppidl = Build({});
    else if (folder == CSIDL_DRIVES) *ppidl = Build({{ItemFileSystem, {}}});
    else if (folder == CSIDL_PROFILE) *ppidl = Build({{ItemHome, {}}});
    else if (auto path = ShellSpecialFolderPath(csidl)) *ppidl = ILFromPath(*path);
    else return E_INVALIDARG;
    return *ppidl ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHGetSpecialFolderLocation(void* hwnd, int csidl, LPITEMIDLIST* ppidl) {
    return SHGetFolderLocation(hwnd, csidl, nullptr, 0, ppidl);
}

BOOL SHGetSpecialFolderPathW(void*, Char* path, int csidl, BOOL create) {
    if (!path) return FALSE;
    path[0] = 0;
    auto folder = ShellSpecialFolderPath(csidl);
    if (!folder) return FALSE;
    // Makes the last level only, for the user alone. The result is not looked at: a folder that
    // already exists fails here too, and the path is returned either way.
    if (create) ::mkdir(folder->c_str(), 0700);
    String text = PathBytesToText(*folder);
    // The caller's buffer has to hold MAX_PATH characters; the longest path accepted is one less,
    // for the closing zero.
    if (text.size() >= static_cast<std::size_t>(MAX_PATH)) return FALSE;
    std::copy(text.begin(), text.end(), path);
    path[text.size()] = 0;
    return TRUE;
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST pidl, Char* path) {
    if (!path) return FALSE;
    path[0] = 0;
    auto p = ILToPath(pidl);
    if (!p) return FALSE;
    String text = PathBytesToText(*p);
    // Here the limit does not include the closing zero, so the buffer needs ShellPathMax + 1
    // characters.
    if (text.size() > static_cast<std::size_t>(ShellPathMax)) return FALSE;
    std::copy(text.begin(), text.end(), path);
    path[text.size()] = 0;
    return TRUE;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* path) {
    if (!path) return FALSE;
    path[0] = 0;
    auto p = ILToPath(pidl);
    if (!p || p->size() > static_cast<std::size_t>(ShellPathMax)) return FALSE;
    // The path's bytes go out unconverted, unlike in the wide version; the + 1 takes the closing
    // zero along.
    std::memcpy(path, p->c_str(), p->size() + 1);
    return TRUE;
}

namespace {

// The constant exists for its initialiser, which registers the functions during static
// initialisation, before any code asks for them by name.
const bool shlObjExported = [] {
    RegisterModuleFunction(u"shell32", "SHGetMalloc", &SHGetMalloc);
    // The shell's file types are the registry's classes.
    RegisterMimeClassesRoot();
    RegisterModuleFunction(u"shell32", "SHGetSpecialFolderLocation", &SHGetSpecialFolderLocation);
    RegisterModuleFunction(u"shell32", "SHGetFolderLocation", &SHGetFolderLocation);
    RegisterModuleFunction(u"shell32", "SHGetSpecialFolderPathW", &SHGetSpecialFolderPathW);
    RegisterModuleFunction(u"shell32", "SHGetPathFromIDListW", &SHGetPathFromIDListW);
    RegisterModuleFunction(u"shell32", "SHGetPathFromIDListA", &SHGetPathFromIDListA);
    RegisterModuleFunction(u"shell32", "ILIsParent", &ILIsParent);
    return true;
}();

}  // namespace
