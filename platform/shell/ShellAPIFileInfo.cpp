// SHGetFileInfoW: names, types, attributes and icons of files and item lists.

#include "platform/shell/ShellAPI.h"
#include "platform/rtl/PathBytes.h"
#include "platform/shell/ShellChangeNotify.h"

#include "platform/rtl/CodePage.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellFolderInternal.h"
#include "platform/shell/ShellIcons.h"
#include "platform/shell/ShellMimeTypes.h"
#include "platform/win/Modules.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// What the answer is made of, whichever way the item was named.
struct TFileFacts {
    // For an item on disk, filled only when SHGFI_DISPLAYNAME asks for it.
    std::string name;        // the display name
    std::string mimeType;
    // Also true for a link that leads to a folder, so this and isLink can both hold.
    bool isFolder = false;
    bool isLink = false;
    ULONG attributes = 0;    // SFGAO_* (only those asked for are exact)
};

// Drops a drive letter and roots the rest: "C:\x\y" gives "/x/y", and both "C:" and "C:\" give
// "/". Without a drive letter backslashes are kept, since they are legal in file names here.
std::string PathOfText(const Char* text) {
    std::string path = PathTextToBytes(text);
    bool driveLetter = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (driveLetter) {
        path.erase(0, 2);
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path.empty() || path[0] != '/') path.insert(0, "/");
    }
    return path;
}

// Trailing slashes are ignored, so "/a/b/" gives "b"; the root has no last name and gives "/".
std::string LastName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return name.empty() ? std::string("/") : name;
}

// The item a folder-relative list names: its folder and the last item's own list.
struct TFolderItem {
    TInterfacePtr<IShellFolder2> folder;
    LPITEMIDLIST child = nullptr;
    ~TFolderItem() { ILFree(child); }
};

// Cuts the list into parent and last item, then binds the parent to a folder object. The empty
// list, the desktop, has no last item and fails.
bool SplitList(LPCITEMIDLIST pidl, TFolderItem& out) {
    auto items = ParseIdList(pidl, false);
    if (!items || items->empty()) return false;
    // Copied, because pop_back destroys the element in the vector.
    TShellItem last = items->back();
    items->pop_back();
    LPITEMIDLIST parent = BuildIdList(*items);
    IShellFolder2* folder = nullptr;
    HRESULT hr = parent ? ShellFolderOf(parent, &folder) : E_OUTOFMEMORY;
    ILFree(parent);
    if (hr != S_OK) return false;
    out.folder = TInterfacePtr<IShellFolder2>::Adopt(folder);
    out.child = BuildIdList({last});
    return out.child != nullptr;
}

// One walk of the list and one look at the file: this runs for every item a view shows.
std::optional<TFileFacts> FactsOfList(LPCITEMIDLIST pidl, UINT flags, ULONG wanted) {
    auto items = ParseIdList(pidl, false);
    if (!items) return std::nullopt;
    TFileFacts facts;
    // The desktop has no last item to look up, so its facts are fixed and the disk is not touched.
    if (items->empty()) {
        facts.name = "Desktop";
        facts.isFolder = true;
        facts.mimeType = MimeTypeFolder;
        facts.attributes = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
        return facts;
    }
    auto path = ShellPathOfItems(*items);
    struct stat link {}, st {};
    // lstat looks at the link itself, so a link whose target is gone still counts as an existing
    // item.
    if (!path || ::lstat(path->c_str(), &link) != 0) return std::nullopt;
    st = link;
    // The type comes from the link's target; when that cannot be reached, the link's own data
    // stands and the item is no folder.
    if (S_ISLNK(link.st_mode) && ::stat(path->c_str(), &st) != 0) st = link;
    facts.isFolder = S_ISDIR(st.st_mode);
    facts.isLink = S_ISLNK(link.st_mode);
    if (flags & SHGFI_DISPLAYNAME) facts.name = StringToUtf8(ShellItemDisplayName(items->back()));
    facts.mimeType = ShellMimeTypeOf(items->back().name, facts.isFolder);
    if (flags & SHGFI_ATTRIBUTES) {
        // GetAttributesOf takes a child relative to its folder, so the list is split, and only
        // when attributes are asked for, as this binds a folder object.
        TFolderItem item;
        if (!SplitList(pidl, item)) return std::nullopt;
        LPCITEMIDLIST child = item.child;
        // Goes in as the mask of attributes wanted and comes back as the answer.
        ULONG attributes = wanted;
        if (item.folder->GetAttributesOf(1, &child, &attributes) != S_OK) return std::nullopt;
        facts.attributes = attributes;
    }
    return facts;
}

// Either judges the path by its text and the caller's attributes, or turns it into an item list
// and lets FactsOfList answer, so that a path and a list naming the same file give the same facts.
std::optional<TFileFacts> FactsOfPath(const Char* text, DWORD fileAttributes, UINT flags, ULONG wanted) {
    std::string path = PathOfText(text);
    if (path.empty()) return std::nullopt;
    TFileFacts facts;
    facts.name = LastName(path);
    // No disk access here, so a bare name such as "a.txt" is enough; the other branch needs a full
    // path.
    if (flags & SHGFI_USEFILEATTRIBUTES) {
        facts.isFolder = fileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        facts.attributes = SFGAO_FILESYSTEM | (facts.isFolder ? SFGAO_FOLDER : SFGAO_STREAM) |
                           ((fileAttributes & FILE_ATTRIBUTE_READONLY) ? SFGAO_READONLY : 0);
    } else {
        if (path[0] != '/') return std::nullopt;  // the shell names files by full paths only
        LPITEMIDLIST pidl = ILFromPath(path);
        if (!pidl) return std::nullopt;
        // The facts hold copies of their own, so the list can be freed before they are returned.
        auto listed = FactsOfList(pidl, flags, wanted);
        ILFree(pidl);
        return listed;
    }
    facts.mimeType = ShellMimeTypeOf(facts.name, facts.isFolder);
    return facts;
}

// Cuts the text to fit and always ends it with a null: the 80 characters of szTypeName take at
// most 79 of text.
template <std::size_t N>
void CopyText(Char (&target)[N], const String& text) {
    std::size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), n, target);
    target[n] = 0;
}

}  // namespace

// Gathers the facts first and writes to psfi only once they are known, so a failed call leaves it
// as it was. Fields not asked for keep their old values.
DWORD_PTR SHGetFileInfoW(const Char* pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo, UINT uFlags) {
    if (!pszPath) return 0;
    if (psfi && cbFileInfo < sizeof(SHFILEINFOW)) return 0;
    const UINT needsInfo = SHGFI_ICON | SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_ATTRIBUTES;
    // A null psfi is accepted when the return value alone is wanted, as with SHGFI_SYSICONINDEX
    // for the image list.
    if (!psfi && (uFlags & needsInfo)) return 0;
    // dwAttributes is input here and output further down, so the mask must be read before the
    // answer overwrites it.
    ULONG wanted = ((uFlags & SHGFI_ATTR_SPECIFIED) && psfi) ? psfi->dwAttributes : 0xFFFFFFFFu;
    // With SHGFI_PIDL the pointer is an item list and not text, so it must not reach FactsOfPath.
    auto facts = (uFlags & SHGFI_PIDL) ? FactsOfList(reinterpret_cast<LPCITEMIDLIST>(pszPath), uFlags, wanted)
                                       : FactsOfPath(pszPath, dwFileAttributes, uFlags, wanted);
    if (!facts) return 0;

    const bool open = (uFlags & SHGFI_OPENICON) && facts->isFolder;
    const int listKind = (uFlags & SHGFI_SMALLICON) ? SHIL_SMALL : SHIL_LARGE;
    int index = -1;
    if (uFlags & (SHGFI_SYSICONINDEX | SHGFI_ICON)) index = ShellIconIndexOfType(facts->mimeType, open);
    DWORD_PTR answer = 1;
    if (psfi) {
        // Masked again because the desktop's and the name-only facts are built without regard to
        // the mask.
        if (uFlags & SHGFI_ATTRIBUTES) psfi->dwAttributes = facts->attributes & wanted;
        if (uFlags & SHGFI_DISPLAYNAME) CopyText(psfi->szDisplayName, Utf8ToString(facts->name));
        if (uFlags & SHGFI_TYPENAME) CopyText(psfi->szTypeName, ShellTypeName(facts->mimeType));
        if (uFlags & (SHGFI_SYSICONINDEX | SHGFI_ICON)) psfi->iIcon = index;
        if (uFlags & SHGFI_ICON) {
            // The overlay is drawn for links alone, even when the caller asks for it on other
            // items.
            bool overlaid = (uFlags & (SHGFI_LINKOVERLAY | SHGFI_ADDOVERLAYS)) && facts->isLink;
            psfi->hIcon = ImageList_GetIcon(ShellSystemImageList(listKind), index,
                                            overlaid ? INDEXTOOVERLAYMASK(ShellLinkOverlay) : ILD_NORMAL);
            // Runs after iIcon was set, and only along with SHGFI_ICON: index 5 with overlay 1
            // becomes 0x01000005.
            if ((uFlags & SHGFI_OVERLAYINDEX) && facts->isLink)
                psfi->iIcon |= static_cast<int>(static_cast<unsigned>(ShellLinkOverlay) << 24);
        }
    }
    // The list's handle replaces the plain 1; listKind is the one used for the icon, so iIcon and
    // the list match.
    if (uFlags & SHGFI_SYSICONINDEX) answer = reinterpret_cast<DWORD_PTR>(ShellSystemImageList(listKind));
    return answer;
}

namespace {

// Runs during static initialization, so the exports need no explicit call. The change notification
// exports are registered from here too; their function guards itself against a second run.
const bool fileInfoExports = [] {
    RegisterModuleFunction(u"shell32", "SHGetFileInfoW", &SHGetFileInfoW);
    RegisterShellChangeNotifyExports();
    return true;
}();

}  // namespace
