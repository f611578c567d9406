#pragma once
// Item identifier lists of the shell namespace over POSIX, the shell's task allocator and the
// special folders.
//
// A list is a row of items, each a 16-bit little-endian byte count `cb` (counting its own two
// bytes) and cb - 2 bytes of ours: a kind, then for folder entries the entry's raw file name
// (so names that are not UTF-8 survive); a zero cb ends the list. The empty list is the
// desktop, which holds Home, the whole file system ("/") and the entries of the XDG desktop
// folder. Lists are taken only from blocks of the task allocator, whose sizes bound every
// walk: a cb below 2, one that runs past the block, an unknown kind or more than 260 items
// make the list invalid and every function refuses it.

#include "platform/rtl/StreamAdapter.h"
#include "platform/win/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

struct SHITEMID {
    unsigned short cb;
    Byte abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;

inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// The task allocator: blocks it hands out remember their size.
class IMalloc : public virtual IInterface {
    QV_INTERFACE(IMalloc, "{00000002-0000-0000-C000-000000000046}")
public:
    virtual void* Alloc(std::size_t cb) = 0;
    virtual void* Realloc(void* pv, std::size_t cb) = 0;
    virtual void Free(void* pv) = 0;
    // -1 for memory the allocator did not hand out.
    virtual std::ptrdiff_t GetSize(void* pv) = 0;
    virtual int DidAlloc(void* pv) = 0;
    virtual void HeapMinimize() = 0;
};

HRESULT SHGetMalloc(IMalloc** ppMalloc);
void* CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(void* pv);

// Special folders.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_DRIVES = 0x0011;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_PROFILE = 0x0028;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// Kinds of items.
inline constexpr Byte ItemHome = 1;
inline constexpr Byte ItemFileSystem = 2;
inline constexpr Byte ItemDesktopEntry = 3;
inline constexpr Byte ItemEntry = 4;
inline constexpr int MaxIdListItems = 260;
inline constexpr int MAX_PATH = 260;
// The longest path the system takes, in characters without the terminator: what a path read
// from an identifier list may hold (MAX_PATH stays the size of the shell's fixed records).
inline constexpr int ShellPathMax = 4096;

// The folders behind the special folders, from $HOME and the XDG variables (user-dirs.dirs
// for the desktop and documents folders).
// An environment variable, empty when unset.
std::string ShellEnvVar(const char* name);
std::string ShellHomeFolder();
std::string ShellDesktopFolder();
std::optional<std::string> ShellSpecialFolderPath(int csidl);

// The items of a list: an absolute one starts with a root kind (Home, the file system or a
// desktop entry), a relative one (the part of a list below a folder) may start with an entry.
struct TShellItem {
    Byte kind;
    std::string name;
};
std::optional<std::vector<TShellItem>> ParseIdList(LPCITEMIDLIST pidl, bool relative);
LPITEMIDLIST BuildIdList(const std::vector<TShellItem>& items);

// The number of bytes of a valid list, terminator included, or nothing.
std::optional<std::size_t> ILValidSize(LPCITEMIDLIST pidl);
int ILItemCount(LPCITEMIDLIST pidl);
LPITEMIDLIST ILClone(LPCITEMIDLIST pidl);
void ILFree(LPITEMIDLIST pidl);
// The list of an absolute path (under Home when it is there, else under the file system).
LPITEMIDLIST ILFromPath(const std::string& path);
// The path of a list; nothing for the desktop's virtual entries or an invalid list.
std::optional<std::string> ILToPath(LPCITEMIDLIST pidl);
// Immediate: the child is exactly one item longer.
BOOL ILIsParent(LPCITEMIDLIST parent, LPCITEMIDLIST child, BOOL immediate);

HRESULT SHGetSpecialFolderLocation(void* hwnd, int csidl, LPITEMIDLIST* ppidl);
HRESULT SHGetFolderLocation(void* hwnd, int csidl, void* token, DWORD reserved, LPITEMIDLIST* ppidl);
// At most MAX_PATH characters with the terminator; FALSE (and an empty buffer) otherwise.
BOOL SHGetSpecialFolderPathW(void* hwnd, Char* path, int csidl, BOOL create);
// The buffer holds ShellPathMax characters and the terminator; FALSE (and an empty buffer)
// for a longer path.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST pidl, Char* path);
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* path);
