// Shell folders over the POSIX file system.

#include "platform/shell/ShellFolder.h"
#include "platform/rtl/PathBytes.h"

#include "platform/shell/ShellFolderInternal.h"

#include "platform/shell/ShellMimeTypes.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Modules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TItems = std::vector<TShellItem>;

// Copies the text into a block from the task allocator, with room for the terminator: "Size" takes
// 5 characters, 10 bytes. The receiver frees it with CoTaskMemFree, as GetDetailsEx does. Null
// means that the allocation failed.
Char* TaskString(const String& text) {
    auto* p = static_cast<Char*>(CoTaskMemAlloc((text.size() + 1) * sizeof(Char)));
    if (!p) return nullptr;
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    return p;
}

std::optional<std::string> PathOfItems(const TItems& items) { return ShellPathOfItems(items); }

bool Writable(const struct stat& st) {
    // The process's identity, asked once: this runs for every item a folder lists.
    static const uid_t user = ::geteuid();
    static const gid_t group = ::getegid();
    // The first class that matches decides alone, as in POSIX permission checks. For a file of
    // mode 0466 owned by this user the answer is false, although the group and others have the
    // write bit.
    if (st.st_uid == user) return st.st_mode & S_IWUSR;
    if (st.st_gid == group) return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

// Stops at the first folder found, as the answer needs no count. Names with a leading dot are
// passed over, which also excludes "." and "..". stat follows links, so a link to a folder counts.
// A folder that cannot be opened answers false.
bool HasSubfolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// A snapshot of the rows that EnumObjects collected: later changes on disk do not show in it.
// Next, Skip and Reset share the one position, next_.
class TEnumIDList : public TInterfacedObject, public IEnumIDList {
public:
    explicit TEnumIDList(std::vector<TItems> items) : items_(std::move(items)) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
        if (IID == IEnumIDList::IID) {
            *Obj = static_cast<IEnumIDList*>(this);
            _AddRef();
            return S_OK;
        }
        return TInterfacedObject::QueryInterface(IID, Obj);
    }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) override {
        if (!rgelt) return E_INVALIDARG;
        ULONG n = 0;
        while (n < celt && next_ < items_.size()) rgelt[n++] = BuildIdList(items_[next_++]);
        if (fetched) *fetched = n;
        // S_FALSE tells that the rows ran out. With 5 rows, Next(3) hands out 3 and returns S_OK;
        // a second Next(3) hands out 2 and returns S_FALSE. The caller owns the lists it receives.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        next_ = std::min<std::size_t>(items_.size(), next_ + celt);
        return next_ < items_.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }

private:
    std::vector<TItems> items_;
    std::size_t next_ = 0;
};

// One class serves both the desktop, whose absolute_ is empty, and a folder below it. Lists from
// callers are relative to absolute_; Item joins the two, and PathOfItems turns the joined row into
// a path. Sorting and attribute queries fill small caches, which EnumObjects empties.
class TShellFolder : public TInterfacedObject, public IShellFolder2 {
public:
    explicit TShellFolder(TItems absolute) : absolute_(std::move(absolute)) {}

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
        if (IID == IShellFolder::IID || IID == IShellFolder2::IID) {
            *Obj = static_cast<IShellFolder2*>(this);
            _AddRef();
            return S_OK;
        }
        return TInterfacedObject::QueryInterface(IID, Obj);
    }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    HRESULT ParseDisplayName(HWND, void*, const Char* name, ULONG* eaten, LPITEMIDLIST* ppidl, ULONG* attributes) override {
        if (!name || !ppidl) return E_INVALIDARG;
        *ppidl = nullptr;
        std::string text = PathTextToBytes(name);
        TItems relative;
        if (!text.empty() && text[0] == '/') {
            // An absolute path parses only on the desktop, into its absolute list.
            if (!absolute_.empty()) return E_INVALIDARG;
            LPITEMIDLIST pidl = ILFromPath(text);
            if (!pidl) return E_INVALIDARG;
            auto path = ILToPath(pidl);
            struct stat st {};
            // lstat accepts a dangling link, since the name itself exists. The list has not been
            // handed out yet, so it has to be freed here on failure.
            if (!path || ::lstat(path->c_str(), &st) != 0) {
                ILFree(pidl);
                return E_FAIL;  // nothing of that name
            }
            *ppidl = pidl;
        } else {
            std::size_t at = 0;
            // Splits at slashes and drops empty parts, so "a//b/" gives a and b. For "a/b", at
            // goes 0, 2, 4: the search past the last slash finds nothing, next becomes the size 3,
            // and at 4 ends the loop.
            while (at <= text.size()) {
                std::size_t next = std::min(text.find('/', at), text.size());
                std::string part = text.substr(at, next - at);
                if (!part.empty()) relative.push_back({ItemEntry, part});
                at = next + 1;
            }
            if (relative.empty() || absolute_.empty()) return E_INVALIDARG;
            TItems whole = absolute_;
            whole.insert(whole.end(), relative.begin(), relative.end());
            auto path = PathOfItems(whole);
            struct stat st {};
            if (!path || ::lstat(path->c_str(), &st) != 0) return E_FAIL;
            *ppidl = BuildIdList(relative);
        }
        // A name is parsed whole or not at all, so the count is its full length, in characters of
        // the caller's text and not in bytes of the path.
        if (eaten) *eaten = static_cast<ULONG>(std::char_traits<Char>::length(name));
        if (attributes && *ppidl) {
            LPCITEMIDLIST one = *ppidl;
            if (!absolute_.empty() || ILItemCount(*ppidl) == 1) GetAttributesOf(1, &one, attributes);
        }
        return *ppidl ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        // Both caches have to go here, or a refreshed view would still be sorted by old sizes and
        // dates and show old rights.
        parentPath_.clear();  // the folder's own rights are read again for its new items
        entryStats_.clear();
        std::vector<TItems> found;
        if (absolute_.empty()) {
            if (flags & SHCONTF_FOLDERS) {
                found.push_back({{ItemHome, {}}});
                found.push_back({{ItemFileSystem, {}}});
            }
            // The result is not tested on the desktop: when its folder cannot be read, the two
            // roots are still listed. Inside a folder the same failure is reported to the caller.
            ListFolder(ShellDesktopFolder(), ItemDesktopEntry, flags, found);
        } else {
            auto path = PathOfItems(absolute_);
            if (!path) return E_FAIL;
            if (!ListFolder(*path, ItemEntry, flags, found)) return E_ACCESSDENIED_SHELL;
        }
        auto* e = new TEnumIDList(std::move(found));
        e->_AddRef();
        *out = e;
        return S_OK;
    }

    HRESULT BindToObject(LPCITEMIDLIST pidl, void*, const TGUID& riid, void** ppv) override {
        if (!ppv) return E_INVALIDARG;
        *ppv = nullptr;
        auto relative = ParseIdList(pidl, true);
        if (!relative || relative->empty()) return E_INVALIDARG;
        TItems whole = absolute_;
        whole.insert(whole.end(), relative->begin(), relative->end());
        auto path = PathOfItems(whole);
        struct stat st {};
        // stat follows links here, so a link to a folder can be opened as a folder, under the
        // link's own path.
        if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return E_FAIL;
        auto* folder = new TShellFolder(std::move(whole));
        folder->_AddRef();
        // The new folder holds one reference of ours. A successful QueryInterface adds the
        // caller's, and the release then leaves just that one; after a refusal the release
        // destroys the folder.
        HRESULT hr = folder->QueryInterface(riid, ppv);
        folder->_Release();
        return hr;
    }

    HRESULT CompareIDs(LPARAM lParam, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) override {
        auto a = ParseIdList(pidl1, true), b = ParseIdList(pidl2, true);
        if (!a || !b || a->empty() || b->empty()) return E_INVALIDARG;
        // The low word of lParam is the column to sort by, numbered as in GetDetailsOf.
        int column = LOWORD(static_cast<NativeUInt>(lParam));
        int result = CompareFirst(*a, *b, column);
        // Equal first items: the deeper items decide, in the first item's folder.
        for (std::size_t i = 1; result == 0 && (i < a->size() || i < b->size()); ++i) {
            // A list that ends first sorts first, so a folder comes before the items below it.
            if (i >= a->size()) result = -1;
            else if (i >= b->size()) result = 1;
            else result = AnsiCompareStr((*a)[i].name, (*b)[i].name);
        }
        // The sign travels in the low 16 bits of a success code: -1 becomes 0xFFFF, which a caller
        // reads back as a signed short. Returning -1 as it is would look like a failed HRESULT.
        return static_cast<HRESULT>(static_cast<unsigned short>(result < 0 ? -1 : result > 0 ? 1 : 0));
    }

    HRESULT CreateViewObject(HWND, const TGUID& riid, void** ppv) override {
        if (!ppv) return E_INVALIDARG;
        *ppv = nullptr;
        if (riid != IDropTarget::IID) return E_NOINTERFACE;
        auto path = absolute_.empty() ? std::optional<std::string>(ShellDesktopFolder()) : PathOfItems(absolute_);
        if (!path) return E_FAIL;
        return Hand(NewFolderDropTarget(*path), riid, ppv);
    }

    HRESULT GetUIObjectOf(HWND, UINT cidl, LPCITEMIDLIST* apidl, const TGUID& riid, UINT*, void** ppv) override {
        if (!ppv) return E_INVALIDARG;
        *ppv = nullptr;
        if (cidl == 0 || !apidl) return E_INVALIDARG;
        // The same items in two forms: the data object takes this folder's row plus the relative
        // lists, and the context menu takes absolute rows. One list that does not parse fails the
        // whole request.
        std::vector<TItems> relative, whole;
        for (UINT i = 0; i < cidl; ++i) {
            auto item = Item(apidl[i]);
            auto own = ParseIdList(apidl[i], true);
            if (!item || !own) return E_INVALIDARG;
            whole.push_back(std::move(*item));
            relative.push_back(std::move(*own));
        }
        if (riid == IDataObject::IID) return Hand(NewShellDataObject(absolute_, relative), riid, ppv);
        if (riid == IContextMenu::IID || riid == IContextMenu2::IID) return Hand(NewShellContextMenu(whole), riid, ppv);
        // From here on the interfaces describe one item, so a selection of several has no answer.
        if (cidl != 1) return E_NOINTERFACE;
        auto path = PathOfItems(whole[0]);
        struct stat st {};
        bool exists = path && ::stat(path->c_str(), &st) == 0;
        if (riid == IQueryInfo::IID) return Hand(NewShellQueryInfo(this, apidl[0]), riid, ppv);
        if (riid == IDropTarget::IID && exists && S_ISDIR(st.st_mode)) return Hand(NewFolderDropTarget(*path), riid, ppv);
        if (riid == IExtractImage::IID && exists && S_ISREG(st.st_mode) && ShellHasThumbnail(*path))
            return Hand(NewShellExtractImage(*path), riid, ppv);
        return E_NOINTERFACE;
    }

    HRESULT GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgfInOut) override {
        if (!rgfInOut) return E_INVALIDARG;
        // Starts with every bit set, since each item's attributes are ANDed in and only those
        // common to the selection remain. A file and a folder together keep SFGAO_FILESYSTEM but
        // lose both SFGAO_STREAM and SFGAO_FOLDER.
        ULONG wanted = *rgfInOut, result = 0xFFFFFFFFu;
        // No items means a question about this folder itself.
        if (cidl == 0) {
            result = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
        } else {
            if (!apidl) return E_INVALIDARG;
            for (UINT i = 0; i < cidl; ++i) {
                auto item = Item(apidl[i]);
                if (!item) return E_INVALIDARG;
                result &= AttributesOf(*item, wanted);
            }
        }
        // An empty request asks for what the folder knows at little cost (every attribute but
        // the subfolder test, which reads the folder).
        *rgfInOut = wanted == 0 ? result : result & wanted;
        return S_OK;
    }

    HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, STRRET* name) override {
        if (!name) return E_INVALIDARG;
        auto item = Item(pidl);
        if (!item) return E_INVALIDARG;
        String text;
        // SHGDN_FORPARSING alone gives the full path; together with SHGDN_INFOLDER it gives the
        // last name. The roots have no stored name, so in that second case they fall through to
        // their display text.
        if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
            auto path = PathOfItems(*item);
            if (!path) return E_FAIL;
            text = PathBytesToText(*path);
        } else if ((flags & SHGDN_FORPARSING) && item->back().kind != ItemHome && item->back().kind != ItemFileSystem) {
            // A name to parse back must keep every byte the file system holds.
            text = PathBytesToText(item->back().name);
        } else {
            text = ShellItemDisplayName(item->back());
        }
        name->uType = STRRET_WSTR;
        name->pOleStr = TaskString(text);
        return name->pOleStr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT SetNameOf(HWND, LPCITEMIDLIST pidl, const Char* newName, DWORD, LPITEMIDLIST* ppidlOut) override {
        if (ppidlOut) *ppidlOut = nullptr;
        auto item = Item(pidl);
        auto relative = ParseIdList(pidl, true);
        // The list must hold exactly one item, because the list handed back is a single item
        // relative to this folder.
        if (!item || !relative || relative->size() != 1 || !newName) return E_INVALIDARG;
        TShellItem& last = item->back();
        std::string to = PathTextToBytes(newName);
        if ((last.kind != ItemEntry && last.kind != ItemDesktopEntry) || to.empty() || to == "." || to == ".." ||
            to.find('/') != std::string::npos)
            return E_INVALIDARG;
        auto from = PathOfItems(*item);
        if (!from) return E_FAIL;
        // Keeps everything up to and including the last slash: "/home/u/a.txt" has it at 7, so
        // substr(0, 8) is "/home/u/" and the new name follows. The slash check above keeps the
        // item in its folder.
        std::string target = from->substr(0, from->rfind('/') + 1) + to;
        if (RenameWithoutReplacing(*from, target) != 0) return E_FAIL;
        // The kind is carried over, so an entry of the desktop can still be resolved under its new
        // name.
        if (ppidlOut) *ppidlOut = BuildIdList({{last.kind, to}});
        return S_OK;
    }

    HRESULT GetDefaultColumnState(UINT column, DWORD* flags) override {
        // Indexed by column like ColumnPids and the titles in GetDetailsOf. A new column has to be
        // added to all three in the same place, and to the limits tested against 3.
        static const DWORD kinds[] = {SHCOLSTATE_TYPE_STR, SHCOLSTATE_TYPE_INT, SHCOLSTATE_TYPE_STR, SHCOLSTATE_TYPE_DATE};
        if (!flags || column > 3) return E_INVALIDARG;
        *flags = kinds[column] | SHCOLSTATE_ONBYDEFAULT;
        return S_OK;
    }

    // Name, size, type and date modified by their numbers in the file-system property set.
    static constexpr DWORD ColumnPids[] = {10, 12, 4, 14};

    HRESULT MapColumnToSCID(UINT column, SHCOLUMNID* scid) override {
        if (!scid || column >= std::size(ColumnPids)) return E_INVALIDARG;
        scid->fmtid = FMTID_Storage;
        scid->pid = ColumnPids[column];
        return S_OK;
    }

    // The value by key is the column's text, as GetDetailsOf gives it.
    HRESULT GetDetailsEx(LPCITEMIDLIST pidl, const SHCOLUMNID* scid, Variant* value) override {
        if (!pidl || !scid || !value || !(scid->fmtid == FMTID_Storage)) return E_INVALIDARG;
        const DWORD* found = std::find(std::begin(ColumnPids), std::end(ColumnPids), scid->pid);
        if (found == std::end(ColumnPids)) return E_INVALIDARG;
        SHELLDETAILS details;
        // The position in ColumnPids is the column number: pid 12 stands at 1, so the size text is
        // fetched. The string belongs to this method afterwards and is freed once copied.
        const HRESULT hr = GetDetailsOf(pidl, static_cast<UINT>(found - std::begin(ColumnPids)), &details);
        if (hr != S_OK) return hr;
        const String text = details.str.pOleStr ? String(details.str.pOleStr) : String();
        CoTaskMemFree(details.str.pOleStr);
        *value = Variant(text);
        return S_OK;
    }

    HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT column, SHELLDETAILS* details) override {
        static const Char* titles[] = {u"Name", u"Size", u"Type", u"Date modified"};
        if (!details || column > 3) return E_INVALIDARG;
        details->fmt = column == 1 ? LVCFMT_RIGHT_SHELL : LVCFMT_LEFT_SHELL;
        details->cxChar = column == 0 ? 30 : column == 3 ? 18 : 12;
        details->str.uType = STRRET_WSTR;
        // Without an item the caller asks for the column's heading.
        if (!pidl) {
            details->str.pOleStr = TaskString(titles[column]);
            return S_OK;
        }
        auto item = Item(pidl);
        if (!item) return E_INVALIDARG;
        auto path = PathOfItems(*item);
        struct stat st {};
        bool exists = path && ::stat(path->c_str(), &st) == 0;
        String text;
        switch (column) {
        case 0: text = ShellItemDisplayName(item->back()); break;
        case 1:
            // Rounds up to whole kilobytes: 1 byte gives (1 + 1023) / 1024 = 1, 1025 bytes give 2,
            // and an empty file gives 0. Folders and items that cannot be read leave the cell
            // empty.
            if (exists && !S_ISDIR(st.st_mode)) text = IntToStr(static_cast<Int64>((st.st_size + 1023) / 1024)) + u" KB";
            break;
        case 2:
            if (exists) text = ShellTypeName(ShellMimeTypeOf(item->back().name, S_ISDIR(st.st_mode)));
            break;
        case 3:
            if (exists) {
                char buffer[32];
                struct tm local {};
                localtime_r(&st.st_mtime, &local);
                std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
                text = Utf8ToString(buffer);
            }
            break;
        default: break;
        }
        details->str.pOleStr = TaskString(text);
        return S_OK;
    }

private:
    static constexpr HRESULT E_ACCESSDENIED_SHELL = static_cast<HRESULT>(0x80070005u);

    // Answers the interface of a new object (holding one reference) and lets go of it.
    static HRESULT Hand(IInterface* object, const TGUID& riid, void** ppv) {
        if (!object) return E_OUTOFMEMORY;
        // Success adds the caller's reference before ours is dropped. After a refusal ours was the
        // last one, so the object goes away.
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->_Release();
        return hr;
    }

    // The absolute row of a relative list given to this folder.
    std::optional<TItems> Item(LPCITEMIDLIST pidl) {
        auto relative = ParseIdList(pidl, true);
        if (!relative || relative->empty()) return std::nullopt;
        // Under the desktop a list starts with a root kind; inside a folder with an entry.
        bool rootKind = (*relative)[0].kind != ItemEntry;
        // Both sides must agree: the desktop takes a root kind and refuses an entry, and a folder
        // does the reverse. Without this a list made for one folder could be joined to a row where
        // it makes no sense.
        if (absolute_.empty() != rootKind) return std::nullopt;
        TItems whole = absolute_;
        whole.insert(whole.end(), relative->begin(), relative->end());
        return whole;
    }

    static bool ListFolder(const std::string& folder, Byte kind, DWORD flags, std::vector<TItems>& found) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return false;
        std::vector<std::string> names;
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (name[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
            // The entry's type when the file system gives it; links and the rest are looked at.
            bool isDir = e->d_type == DT_DIR;
            // A link is listed by what it points to. When the target is missing, stat fails and
            // the link counts as a non-folder.
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                struct stat st {};
                isDir = ::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (isDir ? !(flags & SHCONTF_FOLDERS) : !(flags & SHCONTF_NONFOLDERS)) continue;
            names.push_back(name);
        }
        closedir(dir);
        // The order of readdir is arbitrary; sorting by bytes makes the listing repeatable. The
        // rows are appended, so the desktop's roots stay in front.
        std::sort(names.begin(), names.end());
        for (auto& name : names) found.push_back({{kind, name}});
        return true;
    }

    // What sorting needs of an entry: a sort asks each entry about twenty times.
    struct TEntryStat {
        bool exists = false;
        struct stat st {};
    };
    // Reads an entry once and remembers the outcome, a failed stat included. The reference stays
    // valid while further entries are added, as a std::map does not move its nodes; clearing the
    // map ends it.
    const TEntryStat& EntryStat(const TShellItem& first) {
        auto key = std::make_pair(first.kind, first.name);
        if (auto it = entryStats_.find(key); it != entryStats_.end()) return it->second;
        TItems whole = absolute_;
        whole.push_back(first);
        auto path = PathOfItems(whole);
        TEntryStat entry;
        entry.exists = path && ::stat(path->c_str(), &entry.st) == 0;
        return entryStats_.emplace(std::move(key), entry).first->second;
    }

    int CompareFirst(const TItems& a, const TItems& b, int column) {
        // 1 << 18 is 262144 entries. Clearing between the two EntryStat calls below would leave
        // entryA dangling.
        if (entryStats_.size() >= 1u << 18) entryStats_.clear();  // before taking references into it
        const TEntryStat& entryA = EntryStat(a[0]);
        const TEntryStat& entryB = EntryStat(b[0]);
        const struct stat &sa = entryA.st, &sb = entryB.st;
        bool ea = entryA.exists, eb = entryB.exists;
        bool da = ea && S_ISDIR(sa.st_mode), db = eb && S_ISDIR(sb.st_mode);
        if (a[0].kind != b[0].kind && (a[0].kind != ItemEntry && b[0].kind != ItemEntry))
            return a[0].kind < b[0].kind ? -1 : 1;  // Home, then the file system, then the desktop's entries
        // Folders come before files whatever the column. An entry that could not be read counts as
        // a file.
        if (da != db) return da ? -1 : 1;
        // Compares bytes, not the rounded text: 1025 and 2000 bytes both show as 2 KB but are
        // still ordered. Equal sizes fall through to the name.
        if (column == 1 && ea && eb && sa.st_size != sb.st_size) return sa.st_size < sb.st_size ? -1 : 1;
        if (column == 2) {
            // The type's name as the Type column shows it.
            int byType = AnsiCompareText(ShellTypeName(ShellMimeTypeOf(a[0].name, da)), ShellTypeName(ShellMimeTypeOf(b[0].name, db)));
            if (byType != 0) return byType;
        }
        if (column == 3 && ea && eb && sa.st_mtime != sb.st_mtime) return sa.st_mtime < sb.st_mtime ? -1 : 1;
        int byName = AnsiCompareText(Utf8ToString(a[0].name), Utf8ToString(b[0].name));
        // Names that differ only in case tie in the text comparison, so their bytes decide.
        // Otherwise "A.txt" and "a.txt" would pass for the same item in CompareIDs.
        return byName != 0 ? byName : a[0].name.compare(b[0].name);
    }

    // Zero stands for an item that is gone. The roots get a fixed answer, without the move, rename
    // and delete bits.
    ULONG AttributesOf(const TItems& whole, ULONG wanted) {
        const TShellItem& last = whole.back();
        if (last.kind == ItemHome || last.kind == ItemFileSystem)
            return SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET | SFGAO_HASSUBFOLDER;
        auto path = PathOfItems(whole);
        struct stat st {}, link {};
        if (!path || ::lstat(path->c_str(), &link) != 0) return 0;
        st = link;
        // st describes the target and link the entry itself. For a dangling link st is set back to
        // the link, which is then reported as a stream with SFGAO_LINK.
        if (S_ISLNK(link.st_mode) && ::stat(path->c_str(), &st) != 0) st = link;
        ULONG a = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK;
        // The lower bound of 1 keeps the slash of the root: "/etc" has its last slash at 0 and
        // yields "/", while "/home/u" has it at 5 and yields "/home".
        std::string parent = path->substr(0, std::max<std::size_t>(path->rfind('/'), 1));
        // Moving, renaming and deleting change the parent's listing, so its rights count here and
        // not the item's.
        if (ParentWritable(parent)) a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
        if (S_ISDIR(st.st_mode)) {
            a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
            if (Writable(st)) a |= SFGAO_DROPTARGET;
            // This test opens the folder and may stat many entries, so it runs only when the
            // caller asked for the bit.
            if ((wanted & SFGAO_HASSUBFOLDER) && HasSubfolder(*path)) a |= SFGAO_HASSUBFOLDER;
        } else {
            a |= SFGAO_STREAM;
        }
        if (!Writable(st)) a |= SFGAO_READONLY;
        if (S_ISLNK(link.st_mode)) a |= SFGAO_LINK;
        if (last.name[0] == '.') a |= SFGAO_HIDDEN;
        return a;
    }

    // The items of this folder share their parent: its rights are read on first use and again
    // after every enumeration, not once per item.
    bool ParentWritable(const std::string& parent) {
        // An empty parentPath_ matches no parent, as AttributesOf passes at least "/". Clearing it
        // in EnumObjects is therefore enough to force a new read.
        if (parent != parentPath_) {
            struct stat ps {};
            parentPath_ = parent;
            parentWritable_ = ::stat(parent.c_str(), &ps) == 0 && Writable(ps);
        }
        return parentWritable_;
    }

    // The row from the desktop down to this folder, starting with a root kind or a desktop entry.
    // Empty means the desktop itself.
    TItems absolute_;
    std::string parentPath_;
    // The entries compared since the last enumeration; an enumeration reads them afresh.
    std::map<std::pair<Byte, std::string>, TEntryStat> entryStats_;
    // Belongs to parentPath_ and means nothing while that is empty.
    bool parentWritable_ = false;
};

}  // namespace

String ShellItemDisplayName(const TShellItem& item) {
    if (item.kind == ItemHome) return u"Home";
    if (item.kind == ItemFileSystem) return u"File System";
    return Utf8ToString(item.name);
}

// Built straight from the items, as this runs for every item a folder lists.
std::optional<std::string> ShellPathOfItems(const TShellItems& items) {
    // An empty row is the desktop, which has no path here; callers that need its folder ask
    // ShellDesktopFolder themselves.
    if (items.empty()) return std::nullopt;
    std::string path;
    switch (items[0].kind) {
    case ItemHome: path = ShellHomeFolder(); break;
    // The path stays empty because the loop puts a slash before each name: "etc" then gives "/etc"
    // and not "//etc". With no names it is still empty at the end and becomes "/".
    case ItemFileSystem: break;
    case ItemDesktopEntry: path = ShellDesktopFolder() + "/" + items[0].name; break;
    // A row that starts with a plain entry is relative and cannot be resolved without its folder.
    default: return std::nullopt;
    }
    for (std::size_t i = 1; i < items.size(); ++i) {
        path += '/';
        path += items[i].name;
    }
    return path.empty() ? std::string("/") : path;
}

// Takes an absolute list; an empty one gives the desktop and skips the check on disk. On success
// the caller holds the one reference to the new folder.
HRESULT ShellFolderOf(LPCITEMIDLIST pidl, IShellFolder2** ppsf) {
    if (!ppsf) return E_INVALIDARG;
    *ppsf = nullptr;
    auto items = ParseIdList(pidl, false);
    if (!items) return E_INVALIDARG;
    if (!items->empty()) {
        auto path = PathOfItems(*items);
        struct stat st {};
        if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return E_FAIL;
    }
    auto* folder = new TShellFolder(std::move(*items));
    folder->_AddRef();
    *ppsf = folder;
    return S_OK;
}

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
    if (!ppshf) return E_INVALIDARG;
    auto* folder = new TShellFolder({});
    folder->_AddRef();
    *ppshf = folder;
    return S_OK;
}

namespace {

// The initializer runs during static initialization, so the function is registered by name without
// an explicit call.
const bool shellFolderExported = [] {
    RegisterModuleFunction(u"shell32", "SHGetDesktopFolder", &SHGetDesktopFolder);
    return true;
}();

}  // namespace

// Returns 0 or an errno value, and a name already taken gives EEXIST. SetNameOf relies on this to
// keep a rename from overwriting another file.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors mean that the call or its flag is not supported. Others, such as
    // EEXIST, are the real answer and must not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace flag: a hard link takes the name only while it is
    // free, and a folder (which cannot be linked) is checked first, as nothing better is had.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0) return errno;
        if (::unlink(from.c_str()) != 0) {
            // The error is saved first because the next unlink may overwrite errno. Taking the new
            // name away again leaves the file under its old name alone.
            const int failed = errno;
            ::unlink(to.c_str());
            return failed;
        }
        return 0;
    }
    // lstat also sees a dangling link under the new name, which stat would report as absent.
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
